#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The application-manager .ini file that the setup hands to ceappmgr, in the device
// synchronisation software's format:
//
//   [CEAppManager]
//   Version=1.0
//   Component=Sondel
//
//   [Sondel]
//   Description=Sondel Network Toolkit
//   CabFiles=Sondel.cab
//
// CabFiles lists one or more cabinet files, separated by commas, each relative to the .ini
// file's folder; "\" separates folders as well as "/".

// Every failure of ceappmgr carries the text the user is shown.
class AppManagerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AppManagerComponent {
    std::string name;        // Component of [CEAppManager]
    std::string description; // Description of the component's section; its name when missing
    std::vector<std::filesystem::path> cabinets;
};

// Reads the .ini file. Throws AppManagerError when the file is missing or unreadable, names no
// component, or the component lists no cabinet file.
AppManagerComponent ReadAppManagerIni(const std::filesystem::path& iniFile);

// The single argument ceappmgr is started with: the .ini path, its enclosing double quotes
// taken off when they reached the program unsplit.
std::string UnquotedArgument(std::string_view argument);

// The place inside the device folder that a cabinet member's name stands for: the name with
// "\" read as "/", relative to the device folder. Nothing for a name that would leave the folder
// or is no file name: empty, absolute ("/x", "\x"), with a drive ("C:x"), or with an empty, "."
// or ".." part.
std::optional<std::filesystem::path> MemberPathInDevice(std::string_view memberName);

// The device folder: CEAPPMGR_DEVICE_DIR when set and not empty, else "ceappmgr/device" under
// XDG_DATA_HOME, else under HOME's ".local/share". Throws AppManagerError when none is set.
inline constexpr const char* DeviceFolderVariable = "CEAPPMGR_DEVICE_DIR";
std::filesystem::path DeviceFolderFrom(const char* deviceDir, const char* xdgDataHome, const char* home);
std::filesystem::path DeviceFolder();

// CEAPPMGR_AUTO=1 accepts the installation dialogue without a user, for tests and scripts.
inline constexpr const char* AutoVariable = "CEAPPMGR_AUTO";
bool AutoAcceptFrom(const char* value);
