#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// How logic talks to the user: a message box or a file dialog. Windows implement it with Qt;
// tests replace it with a recorder that also answers the question asked.
enum class MessageIcon { None, Error, Warning, Information, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No, Cancel };

struct FileDialogRequest {
    // The filter as the tool gives it, e.g. "Ping Scan Files (*.ics)|*.ics||".
    std::string filter;
    std::string defaultExtension; // "ics"
    std::string initialName;      // "*.ics"
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    virtual MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                                  MessageButtons buttons = MessageButtons::Ok) = 0;
    // A question with buttons of its own, `choices` in the order shown: the index of the one
    // pressed, or nothing when the box was closed. Dialogs that know no such box answer nothing.
    virtual std::optional<std::size_t> choose(const std::string& text, const std::string& caption, MessageIcon icon,
                                              const std::vector<std::string>& choices)
    {
        (void)text;
        (void)caption;
        (void)icon;
        (void)choices;
        return std::nullopt;
    }
    // A file that exists, or nothing when the user cancels.
    virtual std::optional<std::string> openFile(const FileDialogRequest& request) = 0;
    // A file to write (the dialog asks before an existing one is overwritten), or nothing.
    virtual std::optional<std::string> saveFile(const FileDialogRequest& request) = 0;
};

// The dialogs in use. Until something is installed every question is answered with "cancel".
UserDialogs& userDialogs();
// Installs `dialogs` (the caller keeps ownership); nullptr restores the cancelling default.
// Returns what was installed before, so that a stand-in can put it back when it goes.
UserDialogs* setUserDialogs(UserDialogs* dialogs);
