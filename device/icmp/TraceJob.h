#pragma once

#include "device/icmp/EchoProbe.h"
#include "device/icmp/ProbeTargets.h"
#include "device/shell/WorkerRun.h"

#include <atomic>
#include <cstdint>
#include <string>

// What a Trace Route run shares with its worker. The worker resolves the destination, sends each
// hop's echo and looks up the name of the node that answered; the window only shows the hop.
struct TraceJob : JobControl {
    std::string hostText;
    std::atomic<std::uint32_t> lastReply{0};   // network byte order
    std::atomic<std::uint32_t> destination{0}; // network byte order; 0: nothing to trace
    std::atomic<int> hop{0};                   // 1-based, written by the worker
    int maxHops = 0;
    // The current hop, written by the worker before it hands the step over. An unknown
    // destination is handed over as a probe with a failure, before any hop.
    EchoProbe probe;
    std::string hopHostText; // "name [address]", the address alone, or ""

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
