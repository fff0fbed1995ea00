#pragma once

#include "common/ui/UserDialogs.h"

#include <QString>

// Message boxes and file dialogs of Qt.
class QtUserDialogs final : public UserDialogs {
public:
    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons buttons) override;
    std::optional<std::size_t> choose(const std::string& text, const std::string& caption, MessageIcon icon,
                                      const std::vector<std::string>& choices) override;
    std::optional<std::string> openFile(const FileDialogRequest& request) override;
    std::optional<std::string> saveFile(const FileDialogRequest& request) override;

    // "Ping Scan Files (*.ics)|*.ics||" becomes "Ping Scan Files (*.ics)".
    static QString qtFilter(const std::string& filter);
};
