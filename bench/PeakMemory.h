#pragma once

// Peak resident memory: this process's own, and a peer program's from the very run whose time a
// figure compares with ours, both as the kernel's VmHWM.

#include "bench/BenchSupport.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// The peak resident memory so far of this process, or of the process `pid` names, in kB (VmHWM of
// its /proc status); -1 when the kernel does not say.
inline long peakResidentKb(const std::string& pid = "self")
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// ptrace's last argument, which the kernel reads as a whole word whatever the call gives.
inline void* ptraceWord(long value)
{
    return reinterpret_cast<void*>(value);
}

// What a peer's run gave: its wall time, its own peak resident memory in kB, and what it printed.
struct PeerRun {
    double seconds = 0;
    long peakKb = -1;
    std::string output;
};

// Runs `command` (program and arguments apart by spaces, no quoting) as this process's child with
// no shell between, its standard output and error kept in a file that is read afterwards, and
// times it from start to exit. Its peak memory is the same account as ours: its VmHWM, read while
// the kernel holds it at its exit with its memory still whole. The kernel's account of a child
// (ru_maxrss) would not do: it counts the memory of the process the child was started from, here
// this program after the sweep, and a shell between would count its own. Nothing when the
// command did not run or failed; fping's 1 (some addresses unreachable) is no failure.
inline std::optional<PeerRun> runPeer(const char* command)
{
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    const std::string folder = std::filesystem::temp_directory_path().string();
    const int output = words.empty() ? -1 : ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (output < 0) {
        std::fprintf(stderr, "%s: could not start it\n", command);
        return std::nullopt;
    }

    PeerRun run;
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe between fork and exec in a program with threads.
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    int status = 0;
    bool traced = false;
    while (child > 0) {
        if (::waitpid(child, &status, 0) < 0) {
            if (errno == EINTR)
                continue;
            status = -1;
            break;
        }
        if (!WIFSTOPPED(status))
            break;
        int passOn = 0;
        if (!traced && WSTOPSIG(status) == SIGTRAP) {
            // Stopped after its exec: from here on it stops once more, at its exit.
            traced = true;
            ::ptrace(PTRACE_SETOPTIONS, child, nullptr, ptraceWord(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            run.peakKb = peakResidentKb(std::to_string(child));
        } else if (status >> 16 == 0) {
            passOn = WSTOPSIG(status); // a signal on its way to it
        }
        ::ptrace(PTRACE_CONT, child, nullptr, ptraceWord(passOn));
    }
    run.seconds = secondsSince(start);

    char buffer[4096];
    ssize_t got = 0;
    for (off_t at = 0; (got = ::pread(output, buffer, sizeof buffer, at)) > 0; at += got)
        run.output.append(buffer, static_cast<std::size_t>(got));
    ::close(output);
    const int exitStatus = child > 0 && status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitStatus < 0 || exitStatus > 1 || run.peakKb <= 0) {
        std::fprintf(stderr, "%s failed (status %d, peak %ld kB): %s\n", command, exitStatus, run.peakKb,
                     run.output.c_str());
        return std::nullopt;
    }
    return run;
}

} // namespace bench
