#include "platform/system/ProcessRunner.h"

#include "platform/system/WindowsCommandLine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace platform {
namespace {

void closeEnd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void closePipe(int (&ends)[2])
{
    closeEnd(ends[0]);
    closeEnd(ends[1]);
}

// Close-on-exec from the start, so that no other child started meanwhile (by another thread)
// inherits them; the file actions give the child its own three ends.
bool makePipe(int (&ends)[2])
{
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

// The setup's read ends never wait: a read takes what the pipe holds.
bool makeReadEndNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Appends what `fd` holds now to `tail`, keeping its last `keep` bytes; closes `fd` at the end
// of the stream or on an error, so that it is not polled again.
void readAvailable(int& fd, std::string& tail, std::size_t keep)
{
    char buffer[16384];
    while (fd >= 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            tail.append(buffer, static_cast<std::size_t>(got));
            if (tail.size() > keep)
                tail.erase(0, tail.size() - keep);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        closeEnd(fd);
    }
}

// A descriptor that becomes readable when the child ends, so that a slice ends at once then;
// -1 on kernels without pidfd_open (before 5.3) or where a filter refuses it.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

// The spawn's file actions and attributes, released however the start ends.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool actionsMade = false;
    bool attributesMade = false;

    ~SpawnSetup()
    {
        if (actionsMade)
            posix_spawn_file_actions_destroy(&actions);
        if (attributesMade)
            posix_spawnattr_destroy(&attributes);
    }
};

int prepare(SpawnSetup& setup, int input, int output, int error)
{
    if (int failed = posix_spawn_file_actions_init(&setup.actions))
        return failed;
    setup.actionsMade = true;
    if (int failed = posix_spawn_file_actions_adddup2(&setup.actions, input, STDIN_FILENO))
        return failed;
    if (int failed = posix_spawn_file_actions_adddup2(&setup.actions, output, STDOUT_FILENO))
        return failed;
    if (int failed = posix_spawn_file_actions_adddup2(&setup.actions, error, STDERR_FILENO))
        return failed;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors the setup (or its toolkit) opened without close-on-exec stay with the setup.
    if (int failed = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1))
        return failed;
#endif

    if (int failed = posix_spawnattr_init(&setup.attributes))
        return failed;
    setup.attributesMade = true;
    // A started program begins with nothing blocked, and a broken pipe ends it as usual even
    // where the setup's process ignores SIGPIPE.
    sigset_t none;
    sigemptyset(&none);
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    if (int failed = posix_spawnattr_setsigmask(&setup.attributes, &none))
        return failed;
    if (int failed = posix_spawnattr_setsigdefault(&setup.attributes, &brokenPipe))
        return failed;
    return posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

} // namespace

ChildProcess::~ChildProcess()
{
    closePipe(input_);
    closePipe(output_);
    closePipe(error_);
    closeEnd(pidFd_);
}

std::optional<StartFailure> ChildProcess::start(std::string_view commandLine)
{
    return spawn(splitWindowsCommandLine(commandLine));
}

std::optional<StartFailure> ChildProcess::startProgram(std::string_view program, std::string_view argumentLine)
{
    std::vector<std::string> arguments{std::string(program)};
    for (std::string& argument : splitWindowsArguments(argumentLine))
        arguments.push_back(std::move(argument));
    return spawn(std::move(arguments));
}

std::optional<StartFailure> ChildProcess::spawn(std::vector<std::string> arguments)
{
    const auto fail = [this](StartStep step, int error) {
        closePipe(input_);
        closePipe(output_);
        closePipe(error_);
        return StartFailure{step, error};
    };
    if (!makePipe(input_))
        return fail(StartStep::InputPipe, errno);
    if (!makePipe(output_))
        return fail(StartStep::OutputPipe, errno);
    if (!makePipe(error_))
        return fail(StartStep::ErrorPipe, errno);
    if (!makeReadEndNonBlocking(output_[0]))
        return fail(StartStep::OutputPipe, errno);
    if (!makeReadEndNonBlocking(error_[0]))
        return fail(StartStep::ErrorPipe, errno);

    if (arguments.empty())
        arguments.emplace_back(); // an empty program name, which the system reports as missing
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (int failed = prepare(setup, input_[0], output_[1], error_[1]))
        return fail(StartStep::Process, failed);
    pid_t pid = -1;
    // glibc reports a program that cannot be executed (missing, not executable, a folder) here,
    // not through the child's exit status.
    if (int failed = posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ))
        return fail(StartStep::Process, failed);
    pid_ = pid;
    pidFd_ = openPidFd(pid);
    // Nothing is ever written to the child: closing both of the setup's ends of its input gives a
    // child that reads it the end of its input rather than a wait for ever.
    closePipe(input_);
    return std::nullopt;
}

void ChildProcess::reap(int options)
{
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = ::waitpid(pid_, &status, options);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0)
        return; // still running
    // Ended and reaped, or not ours to wait for any more (reaped elsewhere, SIGCHLD ignored).
    pid_ = -1;
    closeEnd(pidFd_);
}

void ChildProcess::drainOutputs()
{
    readAvailable(output_[0], outputTail_, OutputTailBytes);
    readAvailable(error_[0], errorTail_, OutputTailBytes);
}

ChildWait ChildProcess::waitFor(std::chrono::milliseconds slice)
{
    if (pid_ < 0)
        return ChildWait::Failed;
    const auto deadline = std::chrono::steady_clock::now() + slice;
    for (;;) {
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()),
                                   std::chrono::milliseconds::zero());
        // Without a pidfd the end of the child is looked for every 2 ms; the pipes wake the
        // poll whenever the child writes.
        pollfd entries[3] = {{pidFd_, POLLIN, 0}, {output_[0], POLLIN, 0}, {error_[0], POLLIN, 0}};
        const int timeout = pidFd_ >= 0 ? static_cast<int>(left.count())
                                        : static_cast<int>(std::min<long long>(left.count(), 2));
        const int ready = ::poll(entries, 3, timeout);
        if (ready < 0 && errno != EINTR)
            return ChildWait::Failed;
        drainOutputs();
        if (pidFd_ >= 0) {
            if (ready > 0 && entries[0].revents != 0) {
                if ((entries[0].revents & POLLIN) == 0)
                    return ChildWait::Failed;
                reap(0);
                drainOutputs();
                return ChildWait::Ended;
            }
        } else {
            int status = 0;
            const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
            if (reaped == pid_) {
                pid_ = -1;
                drainOutputs();
                return ChildWait::Ended;
            }
            if (reaped < 0 && errno != EINTR) {
                pid_ = -1;
                return ChildWait::Failed;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return ChildWait::TimedOut;
    }
}

void ChildProcess::terminate()
{
    if (pid_ < 0)
        return;
    ::kill(pid_, SIGKILL);
    reap(0);
}

void ChildProcess::closeOutputWriteEnds()
{
    closeEnd(output_[1]);
    closeEnd(error_[1]);
}

} // namespace platform
