#pragma once

#include <optional>
#include <string>

// Files of the user's own that no one else may read: the folder they live in is made for this
// user alone, the file is written with mode 0600 and takes its name only once it is whole.
namespace platform {

// "sondel/<name>" in the user's configuration folder: $XDG_CONFIG_HOME when that is an absolute
// path, else $HOME/.config; empty when neither is known.
std::string sondelConfigFileFrom(const std::string& name, const char* xdgConfigHome, const char* home);
std::string sondelConfigFile(const std::string& name);

// The file's bytes; nothing when it is missing, is no regular file, or cannot be read.
std::optional<std::string> readPrivateFile(const std::string& path);
// Writes `bytes` to a new file beside `path` (mode 0600), then renames it over `path`; the
// folder is made (mode 0700) when it is missing. False when any step fails; the old file stays.
bool writePrivateFile(const std::string& path, const std::string& bytes);

} // namespace platform
