#pragma once

#include "platform/icmp/IcmpEcho.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace platform {

// The kernel's ICMP sockets and neighbour tables as one echo service for both families. On each
// thread one socket of each family serves every echo between openEcho and closeEcho; an echo
// outside that opens one for itself. Threads never share a socket, so probes of a sweep wait for
// their answers side by side. Where the program may open no socket, the helper echoes instead.
class KernelIcmp {
public:
    // Opens the thread's socket of `family`. False when no socket of either kind can be opened
    // and there is no helper either.
    bool openEcho(IcmpFamily family);
    // Releases the thread's sockets of both families.
    void closeEcho();
    // From now on, closeEcho on the calling thread keeps its sockets for the thread's next
    // openEcho; the sockets are closed when the thread ends. For a run's threads, which echo again
    // and again (Ping's echoes, a sweep's probes): making and setting up a socket costs several
    // times an echo on the link.
    void keepSocketOnThisThread();
    // An echo of the probe's family. A Failed outcome with the Winsock-style reason when no
    // socket can be opened.
    IcmpOutcome echo(const IcmpProbe& probe);
    // The neighbour table's entry for `target`, asked for if need be and waited for at most
    // `wait` (see ArpLookup.h); `scopeId` names the interface of a link-local IPv6 target.
    std::vector<std::uint8_t> hardwareAddress(const IcmpAddress& target, std::uint32_t scopeId,
                                              std::chrono::milliseconds wait);
};

} // namespace platform
