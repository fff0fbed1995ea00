#pragma once

#include "device/shell/UserDialogs.h"
#include "platform/SoftInputPanel.h"

#include <deque>
#include <string>
#include <vector>

// Stands in for message boxes and file dialogs: records what was asked and answers from a script.
class RecordingUserDialogs final : public UserDialogs {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };

    static RecordingUserDialogs& instance();
    static void installForTests();

    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;

    void reset();

    std::vector<Message> messages;
    std::vector<FileDialogRequest> fileRequests;
    // Answers for the next file dialogs, in order; empty optional means "cancel".
    std::deque<std::optional<std::string>> fileAnswers;
    MessageAnswer messageAnswer = MessageAnswer::Ok;
};

class QWidget;

// The program's worker threads alive right now (they are named "sondel-..."); the toolkit's own
// pooled threads come and go on their own and are not counted.
int threadCount();
// The first child of `root` (or `root` itself) whose property `name` equals `id`.
QWidget* findById(QWidget* root, const char* name, int id);

// Stands in for the soft input panel while it lives, docked and hidden at first.
class FakeSoftInputPanel final : public platform::SoftInputPanel {
public:
    FakeSoftInputPanel() { platform::setSoftInputPanel(this); }
    ~FakeSoftInputPanel() override { platform::setSoftInputPanel(nullptr); }
    FakeSoftInputPanel(const FakeSoftInputPanel&) = delete;
    FakeSoftInputPanel& operator=(const FakeSoftInputPanel&) = delete;

    unsigned flags() const override { return state; }
    void setFlags(unsigned flags) override { state = flags; }
    unsigned state = kDockedHidden;
};
