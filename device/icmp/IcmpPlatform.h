#pragma once

#include "platform/icmp/Icmp6EchoSocket.h"
#include "platform/icmp/IcmpEchoSocket.h"

#include <optional>
#include <string>

#include <cstdint>
#include <vector>

// The ICMP echo and hardware-address services the echo primitive stands on. The real one is the
// kernel's (platform/KernelIcmp); tests install fakes so that logic can be tried without a
// network. Addresses are IPv4 values in network byte order.

// What one echo asks for, and how it ended: the platform's own records.
using EchoAttempt = platform::IcmpProbe;
using EchoAnswer = platform::IcmpOutcome;
using Echo6Attempt = platform::Icmp6Probe;

class IcmpPlatform {
public:
    virtual ~IcmpPlatform() = default;
    // Opens the ICMP socket (a datagram "ping" socket where allowed, a raw one otherwise); false
    // when neither kind can be opened.
    virtual bool openEcho() = 0;
    // Releases what openEcho took; echoes after it open a socket of their own.
    virtual void closeEcho() {}
    // A run's thread that echoes again and again: what closeEcho releases may be kept for the
    // thread's next openEcho until the thread ends.
    virtual void keepEchoOpenOnThisThread() {}
    // One echo. Only the answer to this very request counts: a late answer to an earlier
    // request or another program's echo never does.
    virtual EchoAnswer echo(const EchoAttempt& attempt) = 0;
    // The hardware address of an on-link target, resolved if need be; empty when there is none
    // (off-link target, no answer).
    virtual std::vector<std::uint8_t> hardwareAddress(std::uint32_t target) = 0;

    // The same for IPv6 targets. A service that knows only IPv4 fails every ICMPv6 echo and
    // knows no hardware address.
    virtual EchoAnswer echo6(const Echo6Attempt& attempt);
    // openEcho for ICMPv6 echoes, released by closeEcho as well. A service that knows only IPv4
    // opens what openEcho opens.
    virtual bool openEcho6() { return openEcho(); }
    virtual std::vector<std::uint8_t> hardwareAddress6(const platform::Ipv6Address& target, std::uint32_t scopeId);
    // The interface a zone of a link-local address names ("eth0", "2"); nothing when none does.
    virtual std::optional<std::uint32_t> interfaceOfZone(const std::string& zone);
};

// The service in use: the kernel's, unless something else is installed.
IcmpPlatform& icmpPlatform();
// Installs `platform` (the caller keeps ownership); nullptr restores the kernel's.
void setIcmpPlatform(IcmpPlatform* platform);
