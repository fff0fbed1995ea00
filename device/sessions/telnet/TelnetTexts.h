#pragma once

#include "device/shell/net/HostAddress.h"

#include <cstdint>
#include <optional>
#include <string>

class HostResolver;

// Connection states of a Telnet window run.
enum TelnetState : int { kTelnetDisconnected = 0, kTelnetConnecting = 1, kTelnetConnected = 2 };

// The status line: "disconnected", or host, ":", the port in decimal and " connecting..." or
// " connected".
std::string telnetStatusText(int state, const std::string& host, int port);


// The address to connect to: the host text itself when it is a dotted IPv4 address, otherwise
// the resolver's first address for it; nothing when neither gives one.
std::optional<std::uint32_t> telnetTargetAddress(const std::string& host, const HostResolver& resolver);
// The address of either family: an IPv6 literal as it stands (an IPv4-mapped one as its IPv4
// address), else telnetTargetAddress's, else the resolver's first IPv6 address of the name.
std::optional<HostAddress> telnetTargetHostAddress(const std::string& host, const HostResolver& resolver);
