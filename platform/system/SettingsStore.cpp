#include "platform/system/SettingsStore.h"

namespace platform {
namespace {

class KeepingNothing final : public SettingsStore {
public:
    std::optional<std::string> value(const std::string&) const override { return std::nullopt; }
    std::vector<std::string> keysIn(const std::string&) const override { return {}; }
    void change(const std::vector<Change>&) override {}
};

SettingsStore* installed = nullptr;

} // namespace

SettingsStore& settingsStore()
{
    static KeepingNothing nothing;
    return installed ? *installed : nothing;
}

SettingsStore* setSettingsStore(SettingsStore* store)
{
    SettingsStore* before = installed;
    installed = store;
    return before;
}

} // namespace platform
