#pragma once

#include "common/ui/UserDialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Stands in for message boxes and file dialogs while it lives: records what was asked and answers
// from a script. The dialogs in use before it come back when it goes.
class RecordingUserDialogs final : public UserDialogs {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };

    RecordingUserDialogs();
    ~RecordingUserDialogs() override;
    RecordingUserDialogs(const RecordingUserDialogs&) = delete;
    RecordingUserDialogs& operator=(const RecordingUserDialogs&) = delete;

    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    // Recorded as a message; answered with choiceAnswer.
    std::optional<std::size_t> choose(const std::string& text, const std::string& caption, MessageIcon icon,
                                      const std::vector<std::string>& choices) override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;

    // Forgets what was asked and what to answer, between the cases of one test.
    void reset();

    std::vector<Message> messages;
    std::vector<FileDialogRequest> fileRequests;
    // Answers for the next file dialogs, in order; empty optional means "cancel".
    std::deque<std::optional<std::string>> fileAnswers;
    MessageAnswer messageAnswer = MessageAnswer::Ok;
    std::optional<std::size_t> choiceAnswer;
    std::vector<std::vector<std::string>> choicesOffered;

private:
    UserDialogs* previous_;
};
