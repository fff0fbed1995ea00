#include "tests/support/LabCommand.h"

#include <sys/wait.h>

#include <cstdio>

namespace lab {

CommandResult runCommand(const std::string& command, bool withErrors)
{
    CommandResult result;
    FILE* pipe = ::popen((withErrors ? command + " 2>&1" : command).c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        result.output.append(buffer, got);
    const int waitStatus = ::pclose(pipe);
    if (waitStatus != -1 && WIFEXITED(waitStatus))
        result.status = WEXITSTATUS(waitStatus);
    return result;
}

} // namespace lab
