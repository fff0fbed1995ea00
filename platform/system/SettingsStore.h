#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What the program keeps from one start to the next: texts under keys "Group/name". The program
// backs it with one file; until something is installed every read finds nothing and every change
// is dropped, so tests and tools that install none keep nothing.
class SettingsStore {
public:
    // A key and its new value; no value removes the key.
    using Change = std::pair<std::string, std::optional<std::string>>;

    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> value(const std::string& key) const = 0;
    // Every key of `group` ("Ping" gives "Ping/host", ...).
    virtual std::vector<std::string> keysIn(const std::string& group) const = 0;
    // Applies the changes together; what is kept is written once, and only when a value differs
    // from what was there.
    virtual void change(const std::vector<Change>& changes) = 0;
};

// The store in use.
SettingsStore& settingsStore();
// Installs `store` (the caller keeps ownership); nullptr restores the store that keeps nothing.
// Returns what was installed before.
SettingsStore* setSettingsStore(SettingsStore* store);

} // namespace platform
