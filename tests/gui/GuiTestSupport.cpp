#include "tests/gui/GuiTestSupport.h"

RecordingUserDialogs& RecordingUserDialogs::instance()
{
    static RecordingUserDialogs recorder;
    return recorder;
}

void RecordingUserDialogs::installForTests()
{
    setUserDialogs(&instance());
}

MessageAnswer RecordingUserDialogs::message(const std::string& text, const std::string& caption, MessageIcon icon,
                                            MessageButtons)
{
    messages.push_back({text, caption, icon});
    return messageAnswer;
}

std::optional<std::string> RecordingUserDialogs::openFile(const FileDialogRequest& request)
{
    fileRequests.push_back(request);
    if (fileAnswers.empty())
        return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<std::string> RecordingUserDialogs::saveFile(const FileDialogRequest& request)
{
    return openFile(request);
}

void RecordingUserDialogs::reset()
{
    messages.clear();
    fileRequests.clear();
    fileAnswers.clear();
    messageAnswer = MessageAnswer::Ok;
}

#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>

int threadCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("sondel-", 0) == 0)
            ++count;
    }
    return count;
}

QWidget* findById(QWidget* root, const char* name, int id)
{
    if (root->property(name).toInt() == id && root->property(name).isValid())
        return root;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->property(name).isValid() && child->property(name).toInt() == id)
            return child;
    }
    return nullptr;
}
