#pragma once

#include "platform/system/SettingsStore.h"

#include <functional>
#include <map>
#include <string>

namespace platform {

// The settings kept in one file through Qt's QSettings in its INI format. The file carries a mark
// of its own and the number of its entries, so a file of another program or one cut short is
// known for what it is: the program then starts on the defaults, says so in one line, and leaves
// the file alone until a value changes. Every write goes to a new file beside it that is renamed
// over the old one, so a program killed while writing leaves the old file or the new one, never
// half of either. Secrets are never handed to it (the windows' tables name none).
class QtSettingsFile final : public SettingsStore {
public:
    enum class State { Read, Missing, Unreadable, CutShort, Foreign };
    // Where a notice goes; by default one line on the standard error.
    using Notice = std::function<void(const std::string&)>;

    explicit QtSettingsFile(std::string path, Notice notice = {});

    // $XDG_CONFIG_HOME/sondel/sondel.conf, else ~/.config/sondel/sondel.conf.
    static std::string defaultPath();

    const std::string& path() const { return path_; }
    // How the file was found when the store was made.
    State state() const { return state_; }

    std::optional<std::string> value(const std::string& key) const override;
    std::vector<std::string> keysIn(const std::string& group) const override;
    void change(const std::vector<Change>& changes) override;

private:
    void read();
    bool write();
    void tell(const std::string& text) const;

    std::string path_;
    Notice notice_;
    State state_ = State::Missing;
    std::map<std::string, std::string> values_;
    bool toldReadOnly_ = false;
};

} // namespace platform
