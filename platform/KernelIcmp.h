#pragma once

#include "platform/Icmp6EchoSocket.h"
#include "platform/IcmpEchoSocket.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The kernel's ICMP sockets and neighbour table as one echo service. On each thread one socket
// serves every echo between openEcho and closeEcho; an echo outside that opens one for itself.
// Threads never share a socket, so probes of a sweep wait for their answers side by side.
class KernelIcmp {
public:
    // False when no socket of either kind can be opened.
    bool openEcho();
    void closeEcho();
    // A Failed outcome with the Winsock-style reason when no socket can be opened.
    IcmpOutcome echo(const IcmpProbe& probe);
    // See lookupHardwareAddress (ArpLookup.h).
    std::vector<std::uint8_t> hardwareAddress(std::uint32_t target);

    // One ICMPv6 echo through this thread's ICMPv6 socket, opened on first use and closed by
    // closeEcho (or a socket of its own outside openEcho and closeEcho). The helper speaks
    // ICMPv4 only: without a socket the outcome is Failed with the socket's reason.
    IcmpOutcome echo6(const Icmp6Probe& probe);
    // Opens this thread's ICMPv6 socket until closeEcho; false when no socket of either kind can
    // be opened (the helper is no way around it here).
    bool openEcho6();
    // See lookupHardwareAddress6 (ArpLookup.h).
    std::vector<std::uint8_t> hardwareAddress6(const Ipv6Address& target, std::uint32_t scopeId);
};

} // namespace platform
