#pragma once

#include "device/icmp/ProbeTargets.h"

#include <atomic>
#include <cstdint>
#include <string>

// What a Trace Route run shares with its worker (the run's JobControl holds the rest). The step
// in the window writes the destination and the address of the last answer; the worker reads them
// to decide whether another hop follows.
struct TraceJob {
    std::string hostText;
    std::atomic<std::uint32_t> lastReply{0};   // network byte order
    std::atomic<std::uint32_t> destination{0}; // network byte order; 0: nothing to trace
    std::atomic<int> hop{0};                   // 1-based, written by the worker
    int maxHops = 0;

    // Worker thread, before step `index`: whether hop index + 1 is sent; writes it when it is.
    bool hasStep(int index)
    {
        const int next = index + 1;
        if (!traceSendsHop(next, maxHops, destination.load(), lastReply.load()))
            return false;
        hop = next;
        return true;
    }
};
