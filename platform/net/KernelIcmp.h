#pragma once

#include "platform/icmp/Icmp6EchoSocket.h"
#include "platform/icmp/IcmpEchoSocket.h"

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

    // openEcho and echo for ICMPv6: this thread's ICMPv6 socket serves every echo between
    // openEcho6 and closeEcho (and after, on a thread that keeps its sockets); where the program
    // may open none, the helper does.
    bool openEcho6();
    IcmpOutcome echo6(const Icmp6Probe& probe);
    // See lookupHardwareAddress6 (ArpLookup.h).
    std::vector<std::uint8_t> hardwareAddress6(const Ipv6Address& target, std::uint32_t scopeId);
};

} // namespace platform
