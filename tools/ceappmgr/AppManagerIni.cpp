/*
 * Reads the ini file that names a component and its cabinet files, and works out where files go on
 * the host. One section gives the component's name, and that name is the section holding its
 * description and cabinet list. Names written with backslashes become host paths, and a member
 * name that could lead out of the device folder gives no path. The environment is read in one
 * function only and passed on as plain values.
 */
#include "tools/ceappmgr/AppManagerIni.h"

#include "setup/MemIniFile.h"
#include "setup/SetupError.h"

#include <cstdlib>
#include <system_error>

namespace {

// Cuts spaces and tabs only. The result points into the given text, which must outlive it; text of
// blanks alone gives an empty view.
std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string withSlashes(std::string_view name)
{
    std::string path(name);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

} // namespace

AppManagerComponent ReadAppManagerIni(const std::filesystem::path& iniFile)
{
    std::error_code error;
    // With the error code this call does not throw: a missing file, a folder and a failed query
    // all give false and end in the same message.
    if (!std::filesystem::is_regular_file(iniFile, error))
        throw AppManagerError("The application manager file \"" + iniFile.string() + "\" does not exist.");
    TMemIniFile ini;
    try {
        ini = TMemIniFile::LoadFromFile(iniFile.string());
    } catch (const SetupError& failure) {
        // Callers thus get a failed load as the same error type as the other failures here.
        throw AppManagerError(failure.what());
    }

    AppManagerComponent component;
    // The view points into the temporary string that ReadString returned, so it is copied within
    // the same statement.
    component.name = std::string(trimmed(ini.ReadString("CEAppManager", "Component", "")));
    if (component.name.empty())
        throw AppManagerError("The application manager file \"" + iniFile.string() +
                              "\" names no component in its [CEAppManager] section.");
    component.description = ini.ReadString(component.name, "Description", "");
    if (component.description.empty())
        component.description = component.name;

    const std::filesystem::path folder = iniFile.parent_path();
    const std::string listed = ini.ReadString(component.name, "CabFiles", "");
    // A view that moves along listed, which must therefore live until the loop ends.
    std::string_view list = listed;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Without a comma the length is npos and the rest of the list is taken. "a.cab,
        // sub\b.cab," gives a.cab and sub/b.cab; the empty piece at the end is dropped.
        const std::string_view name = trimmed(list.substr(0, comma));
        if (!name.empty())
            component.cabinets.push_back(folder / withSlashes(name));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    if (component.cabinets.empty())
        throw AppManagerError("The component \"" + component.name + "\" of \"" + iniFile.string() +
                              "\" lists no cabinet files.");
    return component;
}

std::string UnquotedArgument(std::string_view argument)
{
    // The length is tested because a lone quote is both first and last character, and size minus 2
    // would wrap around. One outer pair is removed; inner quotes stay.
    if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
        argument = argument.substr(1, argument.size() - 2);
    return std::string(argument);
}

std::optional<std::filesystem::path> MemberPathInDevice(std::string_view memberName)
{
    // Backslashes are turned first, so that ..\x falls into the parts .. and x and is refused.
    const std::string name = withSlashes(memberName);
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos)
        return std::nullopt;
    std::filesystem::path path;
    std::string_view rest = name;
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        path /= std::string(part);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return path;
}

std::filesystem::path DeviceFolderFrom(const char* deviceDir, const char* xdgDataHome, const char* home)
{
    // A variable that is set but empty counts as not set, so the next one is tried.
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    // The device folder is used just as given; the two fallbacks get ceappmgr/device added.
    if (set(deviceDir))
        return deviceDir;
    if (set(xdgDataHome))
        return std::filesystem::path(xdgDataHome) / "ceappmgr" / "device";
    if (set(home))
        return std::filesystem::path(home) / ".local" / "share" / "ceappmgr" / "device";
    throw AppManagerError(std::string("No device folder: set ") + DeviceFolderVariable + ".");
}

std::filesystem::path DeviceFolder()
{
    return DeviceFolderFrom(std::getenv(DeviceFolderVariable), std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool AutoAcceptFrom(const char* value)
{
    // Only the exact text 1 accepts; "true", "01" or an unset variable does not.
    return value != nullptr && std::string_view(value) == "1";
}
