#pragma once

#include "device/scan/PortProbe.h"
#include "device/shell/run/ProbePipeline.h"
#include "device/shell/run/WorkerRun.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One probe of a port-scan run while it is in flight.
struct PortScanSlot {
    std::string host;         // the text the row shows
    std::optional<HostAddress> address; // what that text resolved to; nothing: no address
    int port = 0;
    PortProbeResult result = PortProbeResult::Closed;
};

// What a port-scan run shares with its worker. The worker writes `host`, `currentPort` and
// `result` of a step before it hands the step over and does not touch them until the window has
// answered; `openCount` is the window's alone.
struct PortScanJob : JobControl {
    int openCount = 0;
    int firstPort = 0;
    int lastPort = 0;
    int currentPort = 0;
    std::vector<int> portList;
    std::uint8_t listMode = 1;
    std::uint8_t slow = 0;
    std::string host;
    PortProbeResult result = PortProbeResult::Closed;
    ProbeSlots<PortScanSlot> inFlight;
};

// The host port scan: every port of one host, the one the owning tool's row named.
struct HostPortScanJob : PortScanJob {};

// The network port scan: one host given by name, or a block of addresses.
struct NetPortScanJob : PortScanJob {
    std::array<int, 4> startOctets{}; // all 0: `host` is a name, scanned as one host
    std::array<int, 4> endOctets{};
};
