#pragma once

// Peak resident memory: this process's own, and a peer program's from the very run whose time a
// figure compares with ours, both the most of its memory that was ever resident.

#include "bench/BenchSupport.h"

#include "tests/support/LabCommand.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace bench {

// The peak resident memory so far of this process, in kB (VmHWM of its /proc status); -1 when the
// kernel does not say.
inline long peakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// What a peer's run gave: its wall time, its own peak resident memory in kB, and what it printed.
struct PeerRun {
    double seconds = 0;
    long peakKb = -1;
    std::string output;
};

// Runs `command` under GNU time (package time), timed from start to end, with its peak resident
// memory as time reports it: that of the command alone. The kernel's account of a child of this
// program (ru_maxrss) would not do, since a child started from this process counts the memory it
// was started with, here this program's after the sweep. Nothing when the command did not run or
// failed; fping's 1 (some addresses unreachable) is no failure.
inline std::optional<PeerRun> runPeer(const std::string& command)
{
    static constexpr char kPeakMark[] = "peer-peak-kb ";
    PeerRun run;
    const auto start = Clock::now();
    const lab::CommandResult result = lab::runCommand(std::string("/usr/bin/time -f '") + kPeakMark + "%M' " + command);
    run.seconds = secondsSince(start);
    run.output = result.output;
    if (const std::size_t mark = result.output.rfind(kPeakMark); mark != std::string::npos)
        run.peakKb = std::strtol(result.output.c_str() + mark + sizeof kPeakMark - 1, nullptr, 10);
    if (result.status < 0 || result.status > 1 || run.peakKb <= 0) {
        std::fprintf(stderr, "%s failed (status %d, peak %ld kB): %s\n", command.c_str(), result.status, run.peakKb,
                     result.output.c_str());
        return std::nullopt;
    }
    return run;
}

} // namespace bench
