#include "common/ui/UserDialogs.h"

#include <utility>

namespace {

class CancellingDialogs final : public UserDialogs {
public:
    MessageAnswer message(const std::string&, const std::string&, MessageIcon, MessageButtons) override
    {
        return MessageAnswer::Cancel;
    }
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }
};

UserDialogs* installed = nullptr;

} // namespace

UserDialogs& userDialogs()
{
    static CancellingDialogs cancelling;
    return installed ? *installed : cancelling;
}

UserDialogs* setUserDialogs(UserDialogs* dialogs)
{
    return std::exchange(installed, dialogs);
}
