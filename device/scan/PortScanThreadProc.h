#pragma once

#include "device/scan/PortScanJob.h"
#include "device/shell/run/ProbePipeline.h"

// The workers of the port scans. Each walks its targets with many connects in flight, hands
// every probed port over with WM_PROBE_STEP in the order of the walk, then tells the window
// WM_PORTSCAN_DONE however the walk ended. A walk that went to its end sets the finished flag.
//
// A host name is resolved once per run, not once per port.

// Connects in flight together, unless SONDEL_PROBES_IN_FLIGHT says otherwise, and the most it may
// say. Most ports of a scanned host are closed or filtered: a refusal settles at once, a filtered
// port only at the mode's bound, so the bound is shared by many. The connects of a run go out
// back to back; SONDEL_PROBE_INTERVAL_US spaces them.
inline constexpr int kPortScanInFlight = 256;
inline constexpr int kPortScanMostInFlight = 1024;
inline constexpr std::chrono::microseconds kPortScanSendInterval{0};

// Every port of the selection, of `host`.
void PortScanThreadProc(HostPortScanJob& job, ProbeLimits limits);

// The start octets all 0: every port of `host`, a name; a name that begins with a digit and
// gives no address was meant as an address and is none, so the window is told
// WM_PORTSCAN_NO_HOST instead and nothing is probed. Otherwise every address of the block the
// start and end octets span (OctetSweep), all ports of one address before the next; an end whose
// first octet is below the start's spans no address.
void NetPortScanThreadProc(NetPortScanJob& job, ProbeLimits limits);

// The address a step connects to: the host text as dotted text when it is one, else the first
// IPv4 address the resolver gives; an IPv6 literal, or a name with only IPv6 addresses, gives its
// IPv6 address (hostAddressOf). Nothing when none works.
std::optional<HostAddress> portScanHostAddress(const std::string& hostText);
