#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/EchoProbe.h"
#include "device/icmp/ProbeTargets.h"
#include "device/shell/run/ProbePipeline.h"
#include "device/shell/run/WorkerRun.h"

#include <atomic>
#include <optional>
#include <cstdint>
#include <string>

// One hop while its probe is in flight.
struct TraceSlot {
    int hop = 0;
    EchoProbe probe;
    std::string hostText; // "name [address]" or the address of the node that answered
};

// What a Trace Route run shares with its worker. The worker resolves the destination, sends the
// hops' echoes and looks up the names of the nodes that answered; the window only shows the hop
// it is handed.
struct TraceJob : JobControl {
    std::string hostText;
    // The destination of either family once the worker has prepared it (nothing: nothing to
    // trace), and the last hop's answer in the destination's family. The worker's alone while
    // the run goes on.
    std::optional<HostAddress> destination;
    HostAddress lastReply;
    std::atomic<int> hop{0};                   // 1-based: the hop handed over
    int maxHops = 0;
    // The trace is repeated: this many rounds (1 as the window has always traced), or until
    // Stop; `round` (0-based) is the round of the hop handed over.
    int rounds = 1;
    bool untilStop = false;
    std::atomic<int> round{0};
    // The window's network object: it prepares the destination, and the end rule and the rows
    // see what it would hold had it sent every hop in turn. Each hop in flight has its own.
    CNetUtil* netUtil = nullptr;
    // The current hop, written by the worker before it hands the step over. An unknown
    // destination is handed over as a probe with a failure, before any hop.
    EchoProbe probe;
    std::string hopHostText; // "name [address]", the address alone, or ""
    ProbeSlots<TraceSlot> inFlight;
};
