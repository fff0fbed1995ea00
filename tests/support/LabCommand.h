#pragma once

#include <string>

namespace lab {

struct CommandResult {
    int status = -1; // the exit status; -1 when the command could not run or did not exit
    std::string output;
};

// Runs a fixed command line of the test's own (no outside text goes into it) and collects what it
// prints on standard output and, with `withErrors`, on standard error too.
CommandResult runCommand(const std::string& command, bool withErrors = true);

} // namespace lab
