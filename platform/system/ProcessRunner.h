#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Starting a program with its standard streams on pipes and waiting for it in slices: what the
// setup needs to hand its work over to the application manager.
namespace platform {

// The step of ChildProcess::start that failed.
enum class StartStep {
    InputPipe,  // the pipe for the child's standard input
    OutputPipe, // ... its standard output
    ErrorPipe,  // ... its standard error
    Process,    // the program could not be started
};

struct StartFailure {
    StartStep Step;
    int Error; // the errno value
};

enum class ChildWait {
    Ended,    // the child has ended (and is reaped)
    TimedOut, // the slice ran out first
    Failed,   // there is no child to wait for: never started, ended, terminated, or reaped elsewhere
};

// One child process. Its standard input, output and error are the child's ends of three pipes.
// The setup writes nothing: its end of the input pipe is closed once the child runs, so a child
// that reads its input sees the end at once. Output and error are read while the child is waited
// for, so a child that writes more than a pipe holds (64 KiB on Linux) never blocks on them; the
// last OutputTailBytes of each are kept for whoever wants to show them. The child inherits no other
// descriptor, the setup's environment and current folder, an empty signal mask and the default
// action for SIGPIPE. There is no window to hide: a program that shows windows shows them.
class ChildProcess {
public:
    // How much of the end of the child's output and of its error stream each is kept.
    static constexpr std::size_t OutputTailBytes = 4096;

    ChildProcess() = default;
    // Closes every descriptor still open. A child still running is left to run.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Creates the input, output and error pipes in this order, splits the command line by the
    // rules of WindowsCommandLine.h, and starts the program it names (found on PATH when the
    // name has no "/"). On failure nothing is left open or running. Call once.
    std::optional<StartFailure> start(std::string_view commandLine);
    // The same with the program given apart: `program` is the program's path (or a name found on
    // PATH) as it stands, whatever it holds, and only `argumentLine` is split.
    std::optional<StartFailure> startProgram(std::string_view program, std::string_view argumentLine);

    // Waits at most `slice` for the child to end, reading what it writes to its output and
    // error meanwhile. Signals do not end the wait early. Once it has ended, what it left in the
    // pipes is read too (as far as it is there without waiting: a grandchild that holds a pipe
    // open does not hold the wait).
    ChildWait waitFor(std::chrono::milliseconds slice);

    // Kills the child (SIGKILL, as it cannot refuse) and reaps it; later waits fail at once.
    void terminate();

    // Closes the setup's copies of the write ends of the output and error pipes.
    void closeOutputWriteEnds();

    // The child's process id while it is ours to wait for, else -1.
    int pid() const { return pid_; }

    // The last OutputTailBytes (or fewer) of what the child wrote to its output and its error.
    const std::string& outputTail() const { return outputTail_; }
    const std::string& errorTail() const { return errorTail_; }

private:
    std::optional<StartFailure> spawn(std::vector<std::string> arguments);
    void reap(int options);
    // Reads what the output and error pipes hold now, without waiting.
    void drainOutputs();

    // Pipe ends, [0] read and [1] write; -1 when not open.
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    int error_[2] = {-1, -1};
    int pid_ = -1;
    int pidFd_ = -1; // readable once the child has ended; -1 where the kernel gives none
    std::string outputTail_;
    std::string errorTail_;
};

} // namespace platform
