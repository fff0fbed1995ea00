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
    // From now on, closeEcho on the calling thread keeps its socket for the thread's next
    // openEcho; the socket is closed when the thread ends. For a run's threads, which echo again
    // and again (Ping's echoes, a sweep's probes): making and setting up a socket costs several
    // times an echo on the link.
    void keepSocketOnThisThread();
    // A Failed outcome with the Winsock-style reason when no socket can be opened.
    IcmpOutcome echo(const IcmpProbe& probe);
    // See lookupHardwareAddress (ArpLookup.h).
    std::vector<std::uint8_t> hardwareAddress(std::uint32_t target);

    // One ICMPv6 echo through this thread's ICMPv6 socket, opened on first use and closed (or
    // kept, as above) by closeEcho (or a socket of its own outside openEcho and closeEcho); where
    // the program may open none, through the helper, as echo does.
    IcmpOutcome echo6(const Icmp6Probe& probe);
    // Opens this thread's ICMPv6 socket, or takes the helper instead, until closeEcho; false when
    // neither can be had.
    bool openEcho6();
    // See lookupHardwareAddress6 (ArpLookup.h).
    std::vector<std::uint8_t> hardwareAddress6(const Ipv6Address& target, std::uint32_t scopeId);
};

} // namespace platform
