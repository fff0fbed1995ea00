/*
 * Stands in for the program's dialogs: each question is recorded and answered at once from values
 * the test set beforehand. The constructor installs the object through setUserDialogs and keeps
 * the one it replaced, which the destructor puts back, so nested recorders must end in reverse
 * order.
 */
#include "tests/support/RecordingUserDialogs.h"

RecordingUserDialogs::RecordingUserDialogs() : previous_(setUserDialogs(this)) {}

RecordingUserDialogs::~RecordingUserDialogs()
{
    setUserDialogs(previous_);
}

MessageAnswer RecordingUserDialogs::message(const std::string& text, const std::string& caption, MessageIcon icon,
                                            MessageButtons)
{
    messages.push_back({text, caption, icon});
    return messageAnswer;
}

std::optional<std::size_t> RecordingUserDialogs::choose(const std::string& text, const std::string& caption,
                                                        MessageIcon icon, const std::vector<std::string>& choices)
{
    messages.push_back({text, caption, icon});
    choicesOffered.push_back(choices);
    return choiceAnswer;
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
    // Shares one queue of answers with openFile, so a test queues them in the order the dialogs
    // will come.
    return openFile(request);
}

void RecordingUserDialogs::reset()
{
    messages.clear();
    fileRequests.clear();
    fileAnswers.clear();
    messageAnswer = MessageAnswer::Ok;
    choiceAnswer.reset();
    choicesOffered.clear();
}
