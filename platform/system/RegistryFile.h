#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The registry stand-in: keys and values in a text file of the REGEDIT4 export format, the way
// the desktop system's registry editor writes them, read-only. The rules:
// - The first line that is not empty is "REGEDIT4"; a text without it holds no keys.
// - Lines end in CR LF, LF or CR; blanks at either end of a line are dropped; empty lines and
//   lines starting with ";" are skipped.
// - "[KEY PATH]" opens a key, its full path from the root (HKEY_LOCAL_MACHINE\...). The same key
//   opened twice gathers the values of both. "[-KEY PATH]" removes the key and every key below
//   it, and the values up to the next key line are ignored.
// - "@=DATA" sets the key's default (unnamed) value, "NAME"=DATA a named one; the last setting
//   counts. DATA "TEXT" is a string value, "-" removes the value, and dword:, hex: and hex(N):
//   data (continued over lines that end in a backslash) are values that are not text.
// - In a quoted name or string, \\ is one backslash and \" one double quote; any other
//   backslash is kept as it stands. A line that does not follow these rules is ignored.
// - Key paths and value names match without regard to (ASCII) case, as the registry's do.
namespace platform {

// The setting that names the file.
inline constexpr const char* RegistryFileVariable = "SONDEL_REGISTRY_FILE";

// The file a setting names: the setting when it is set and not empty; otherwise
// "sondel/registry.reg" in the user's configuration folder, $XDG_CONFIG_HOME when that is an
// absolute path, else $HOME/.config; empty when neither is known.
std::string registryFileLocationFrom(const char* setting, const char* xdgConfigHome, const char* home);
// The file in use: registryFileLocationFrom the environment.
std::string registryFileLocation();

// The system-wide files, in the order they are read: "sondel/registry.reg" in each absolute
// folder of $XDG_CONFIG_DIRS (a colon-separated list); "/etc/xdg" when it is unset or names none.
std::vector<std::string> systemRegistryFileLocationsFrom(const char* xdgConfigDirs);
// The files to read, in order: the user's (registryFileLocation, when known), then the
// system-wide ones from the environment.
std::vector<std::string> registryFileLocations();

class RegistryFile {
public:
    RegistryFile() = default;

    static RegistryFile parse(std::string_view text);
    // A file that is missing or cannot be read holds no keys, like an empty registry.
    static RegistryFile load(const std::string& fileName);

    bool hasKey(std::string_view keyPath) const;
    // The value as text; nothing when the key or the value is missing or the value is not a
    // string. An empty name asks for the default value.
    std::optional<std::string> readString(std::string_view keyPath, std::string_view valueName) const;

private:
    struct Value {
        std::string Name;
        std::optional<std::string> Text; // nothing: a value that is not text
    };
    struct Key {
        std::string Path;
        std::vector<Value> Values;
    };
    const Key* findKey(std::string_view keyPath) const;
    // One line of each kind, trimmed, into the keys read so far. `key` is the key that values go
    // to, nullptr after a removal or a broken key line; a value line takes its continuation lines
    // from `lines` after `*at`, moving `*at` past them.
    void readKeyLine(std::string_view line, Key*& key);
    void readValueLine(std::string_view line, Key* key, const std::vector<std::string_view>& lines, std::size_t* at);

    std::vector<Key> keys_;
};

} // namespace platform
