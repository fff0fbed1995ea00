#pragma once

#include "device/shell/net/HostAddress.h"

#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

// How one TCP connect probe of a port scan (the waiting half of `ProbePortStep`) ended.
enum class PortProbeResult {
    Open,      // a connection was made, and closed again without a byte sent
    Closed,    // refused, unanswered within the bound, or ended by the run's interrupt: no row
    NotProbed, // outside 0 to 65535: a row would name one port while another was tried
    NoSocket,  // no socket could be made: the run ends
};

// How long a connect may wait for its answer. Fast mode waits too, because a connect on Linux
// never completes at once, not even over loopback; slow mode stops well short of the stack's own
// time-out of minutes per filtered port. A refusal ends the wait in either mode.
std::chrono::milliseconds connectBound(bool slow);

bool isProbedPort(int port);

// One connect to an address (network byte order) and port, on the run's worker or a helper thread
// of its pipeline: the thread's interrupt ends the wait at once. An address that names no host
// (kInvalidAddress) is not connected to, so an unresolved host gives no rows.
PortProbeResult probePort(std::uint32_t addressNetworkOrder, int port, bool slow);
// The same for an address of either family (over IPv6 for an IPv6 one, on the link its zone
// names); nothing is an unresolved host.
PortProbeResult probePort(const std::optional<HostAddress>& address, int port, bool slow);

// The row of an open port: host text, the port in decimal and its service description.
std::vector<std::string> openPortRowTexts(const std::string& hostText, int port);
