#include "setup/InstallerClasses.h"

#include "platform/system/ProcessRunner.h"
#include "platform/system/WindowsCommandLine.h"
#include "setup/SetupError.h"

#include <cstring>

namespace {

// The hourglass shows for the wait and goes, however the wait ends.
class Hourglass {
public:
    explicit Hourglass(TApplicationHooks& hooks) : hooks_(hooks) { hooks_.ShowHourglass(); }
    ~Hourglass() { hooks_.RestoreCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    TApplicationHooks& hooks_;
};

std::string startFailureText(const platform::StartFailure& failure)
{
    switch (failure.Step) {
    case platform::StartStep::InputPipe:
        return "Could not create IN_PIPE";
    case platform::StartStep::OutputPipe:
        return "Could not create OUT_PIPE";
    case platform::StartStep::ErrorPipe:
        return "Could not create ERR_PIPE";
    case platform::StartStep::Process:
        break;
    }
    return SystemErrorText(failure.Error);
}

std::string joinToFolder(std::string_view folder, std::string_view name)
{
    while (folder.ends_with('/'))
        folder.remove_suffix(1);
    while (name.starts_with('/'))
        name.remove_prefix(1);
    return std::string(folder) + "/" + std::string(name);
}

} // namespace

std::string SystemErrorText(int code)
{
    return "System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code);
}

namespace {

void waitForChild(platform::ChildProcess& child, TApplicationHooks& hooks)
{
    {
        Hourglass hourglass(hooks);
        for (;;) {
            const platform::ChildWait result = child.waitFor(RunAndWaitSlice);
            if (result != platform::ChildWait::TimedOut)
                break;
            // Once terminated, the next wait fails at once and ends the loop.
            if (hooks.Terminated())
                child.terminate();
        }
    }
    child.closeOutputWriteEnds();
}

} // namespace

void RunAndWait(std::string_view programPart, std::string_view argumentPart, TApplicationHooks& hooks)
{
    const std::string commandLine = std::string(programPart) + " " + std::string(argumentPart);
    platform::ChildProcess child;
    if (const std::optional<platform::StartFailure> failure = child.start(commandLine))
        throw SetupError(startFailureText(*failure));
    waitForChild(child, hooks);
}

void RunProgramAndWait(std::string_view program, std::string_view argumentPart, TApplicationHooks& hooks)
{
    platform::ChildProcess child;
    if (const std::optional<platform::StartFailure> failure = child.startProgram(program, argumentPart))
        throw SetupError(startFailureText(*failure));
    waitForChild(child, hooks);
}

bool FindApplicationManager(const platform::RegistryFile& registry, std::string& appMgrPath)
{
    const std::optional<std::string> path = registry.readString(ApplicationManagerKey, "");
    if (!path || path->empty())
        return false;
    appMgrPath = *path;
    return true;
}

bool FindApplicationManager(std::string& appMgrPath)
{
    for (const std::string& location : platform::registryFileLocations()) {
        if (FindApplicationManager(platform::RegistryFile::load(location), appMgrPath))
            return true;
    }
    return false;
}

TApplicationManagerCommand ApplicationManagerCommand(std::string_view appMgrPath, std::string_view setupFolder,
                                                     std::string_view appMgrIniName)
{
    return {std::string(appMgrPath), platform::quoteWindowsArgument(joinToFolder(setupFolder, appMgrIniName))};
}

void RunApplicationManager(std::string_view appMgrPath, std::string_view setupFolder,
                           std::string_view appMgrIniName, TApplicationHooks& hooks)
{
    const TApplicationManagerCommand command = ApplicationManagerCommand(appMgrPath, setupFolder, appMgrIniName);
    RunProgramAndWait(command.Program, command.IniPart, hooks);
}
