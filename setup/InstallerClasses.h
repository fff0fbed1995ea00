#pragma once

#include "platform/system/RegistryFile.h"

#include <chrono>
#include <string>
#include <string_view>

// The hand-off to the application manager: the setup installs nothing itself. It finds the
// manager through its App Paths entry in the registry stand-in at start-up, and on Finish runs it
// with the application-manager .ini file of the setup folder and waits until it has ended.

// What the setup's window lends a run: the hourglass, and whether the application has been asked
// to end. The window implements it with its toolkit; the defaults do nothing and never end.
class TApplicationHooks {
public:
    virtual ~TApplicationHooks() = default;
    // The hourglass for the whole application while the manager runs, and the normal cursor again.
    virtual void ShowHourglass() {}
    virtual void RestoreCursor() {}
    // Asked between two slices of the wait; true ends the started program.
    virtual bool Terminated() { return false; }
};

// How long RunAndWait waits for the program before it asks whether to end it.
inline constexpr std::chrono::milliseconds RunAndWaitSlice{55};

// The text of a system error: "System Error.  Code: <code>." and on the next line the system's
// message for the code.
std::string SystemErrorText(int code);

// Runs the command line `programPart` + " " + `argumentPart` (split into the program and its
// arguments as WindowsCommandLine.h tells) with its standard input, output and error on pipes,
// and returns when it has ended; its exit status is not looked at. Its input ends at once; what
// it writes to its output and error is read and dropped while it is waited for, so it never
// blocks on a full pipe.
// The hourglass shows from the start until the end of the wait. Between slices of
// RunAndWaitSlice, hooks.Terminated() true kills the program and ends the wait.
// Throws SetupError with "Could not create IN_PIPE", "Could not create OUT_PIPE" or
// "Could not create ERR_PIPE" when a pipe cannot be made, and with SystemErrorText when the
// program cannot be started (missing, not executable, ...); nothing runs then.
void RunAndWait(std::string_view programPart, std::string_view argumentPart, TApplicationHooks& hooks);

// RunAndWait with the program given apart: `program` is its path as it stands, one argument
// whatever it holds (blanks, double quotes, backslashes); only `argumentPart` is split.
void RunProgramAndWait(std::string_view program, std::string_view argumentPart, TApplicationHooks& hooks);

// The registry key whose default value is the path of the application manager.
inline constexpr std::string_view ApplicationManagerKey =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE";

// Yes when the registry has ApplicationManagerKey and its default value is text that is not
// empty; appMgrPath is then that text. No otherwise, and appMgrPath stays as it was. A missing
// key is not created: an empty key would only make the next look-up answer no as well, and the
// registry stand-in belongs to whoever installs the application manager.
bool FindApplicationManager(const platform::RegistryFile& registry, std::string& appMgrPath);
// The same over the files that platform::registryFileLocations() names, the user's first: the
// first that answers yes gives the path. So a user's own file can name another manager, and
// without one the system-wide file that the package installs names its ceappmgr.
bool FindApplicationManager(std::string& appMgrPath);

// The two parts of the manager's command line: its path as the registry gives it, which is
// handed over as the program whatever it holds (a path with a double quote in it runs that file
// or fails; it never adds arguments), and the full path of the application-manager .ini file
// (the setup folder and the file name joined with exactly one "/", whether or not the folder ends
// in one), enclosed in double quotes so that blanks in it keep it whole.
struct TApplicationManagerCommand {
    std::string Program;
    std::string IniPart;
};

TApplicationManagerCommand ApplicationManagerCommand(std::string_view appMgrPath, std::string_view setupFolder,
                                                     std::string_view appMgrIniName);

// Finish: RunProgramAndWait with the ApplicationManagerCommand. The window closes after it returns; a
// SetupError leaves the wizard open on its page.
void RunApplicationManager(std::string_view appMgrPath, std::string_view setupFolder,
                           std::string_view appMgrIniName, TApplicationHooks& hooks);
