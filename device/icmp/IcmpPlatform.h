#pragma once

#include "platform/icmp/IcmpEcho.h"

#include <optional>
#include <string>

#include <chrono>
#include <cstdint>
#include <vector>

// The ICMP echo and hardware-address services the echo primitive stands on, one call each for
// both address families. The real one is the kernel's (platform/KernelIcmp); tests install fakes
// so that logic can be tried without a network. IPv4 addresses are values in network byte order.

// What one echo asks for, and how it ended: the platform's own records, of either family.
using EchoAttempt = platform::IcmpProbe;
using EchoAnswer = platform::IcmpOutcome;

class IcmpPlatform {
public:
    virtual ~IcmpPlatform() = default;
    // Opens the ICMP socket of `family` (a datagram "ping" socket where allowed, a raw one
    // otherwise); false when neither kind can be opened.
    virtual bool openEcho(platform::IcmpFamily family) = 0;
    // Releases what openEcho took, of both families; echoes after it open a socket of their own.
    virtual void closeEcho() {}
    // A run's thread that echoes again and again: what closeEcho releases may be kept for the
    // thread's next openEcho until the thread ends.
    virtual void keepEchoOpenOnThisThread() {}
    // One echo, of the family of its destination. Only the answer to this very request counts: a
    // late answer to an earlier request or another program's echo never does.
    virtual EchoAnswer echo(const EchoAttempt& attempt) = 0;
    // The hardware address of an on-link target, resolved if need be and waited for at most
    // `wait` (0: what the neighbour table knows now); empty when there is none (off-link target,
    // no answer). `scopeId` names the interface of a link-local IPv6 target.
    virtual std::vector<std::uint8_t> hardwareAddress(const platform::IcmpAddress& target, std::uint32_t scopeId,
                                                      std::chrono::milliseconds wait) = 0;
    // The interface a zone of a link-local address names ("eth0", "2"); nothing when none does.
    virtual std::optional<std::uint32_t> interfaceOfZone(const std::string& zone);
};

// The service in use: the kernel's, unless something else is installed.
IcmpPlatform& icmpPlatform();
// Installs `platform` (the caller keeps ownership); nullptr restores the kernel's.
void setIcmpPlatform(IcmpPlatform* platform);
