#pragma once

// What the sweep benchmarks share about the lab's far block, 203.0.113.0/24, where only the second
// router (.1) and lab-far (.10) answer: fping over the block, and the neighbour table to clear
// before each sweep.

#include "bench/BenchSupport.h"
#include "tests/support/LabCommand.h"

#include <cstdio>
#include <optional>

namespace bench {

inline constexpr int kFarBlockSize = 254;
inline constexpr char kFpingFarBlock[] = "fping -q -r0 -t500 -g 203.0.113.1 203.0.113.254";

// The second router forgets its neighbours, so that each sweep of the far link starts from the
// same state whichever tool went before.
inline void forgetFarNeighbours()
{
    lab::runCommand("ip -n sdl-r2 neigh flush dev eth1");
}

// The wall time of a peer's command line, or nothing when it did not run.
inline std::optional<double> peerSeconds(const char* command)
{
    const auto start = Clock::now();
    const lab::CommandResult result = lab::runCommand(command);
    // fping exits with 1 when some addresses are unreachable, as most here are.
    if (result.status < 0 || result.status > 1) {
        std::fprintf(stderr, "%s failed: %s\n", command, result.output.c_str());
        return std::nullopt;
    }
    return secondsSince(start);
}

} // namespace bench
