#pragma once

#include "device/icmp/ScanJob.h"
#include "device/shell/run/ProbePipeline.h"

// The worker of a Network Scan run: every address of the block the job's octet texts span
// (OctetSweep), one echo of 64 bytes each with its hardware address, `limits.inFlight` of them
// waiting together. Each address is handed over with WM_PROBE_STEP in the order of the sweep,
// with the round-trip time and reply address the window's CNetUtil would hold had it probed them
// in turn. An address that cannot be prepared is handed over as a probe with a failure, and the
// window ends the run there. A run that went to its end sets the finished flag.
void NetScanThreadProc(ScanJob& job, ProbeLimits limits);

// Probes in flight of a sweep, unless SONDEL_PROBES_IN_FLIGHT says otherwise, and the most it may
// say: a block of 254 silent addresses is swept in one wait of 500 ms.
inline constexpr int kNetScanInFlight = 256;
inline constexpr int kNetScanMostInFlight = 1024;

// Echo data bytes of every probe of the sweep.
inline constexpr int kNetScanEchoDataSize = 64;
