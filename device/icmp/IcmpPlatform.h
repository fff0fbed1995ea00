#pragma once

#include <cstdint>
#include <vector>

// The ICMP echo and hardware-address services the echo primitive stands on. The real one talks to
// the kernel (platform/IcmpEcho*, platform/Arp*); tests install fakes so that logic can be tried
// without a network. Addresses are IPv4 values in network byte order.

struct EchoAttempt {
    std::uint32_t destination = 0;
    std::uint8_t ttl = 0, tos = 0, flags = 0; // ttl 0: the system's default
    std::vector<std::uint8_t> options;        // IP option bytes (usually none)
    std::vector<std::uint8_t> data;           // request data
    std::uint32_t timeoutMs = 500;            // measured from the send
};

struct EchoAnswer {
    // Reply: the destination echoed. TimeExceeded: a router on the way dropped it and said so.
    // Unreachable: a router (or this host) said the destination cannot be reached.
    enum class Kind { Reply, TimeExceeded, Unreachable, TimedOut, Failed } kind = Kind::TimedOut;
    std::uint32_t from = 0;         // address that answered
    std::uint32_t roundTripMs = 0;  // from the send to the answer
    std::uint32_t dataSize = 0;     // bytes of echoed data
    std::uint8_t ttl = 0;           // of the answering packet
    int error = 0;                  // Winsock-style code when Failed
    std::vector<std::uint8_t> data; // the echoed data of a reply
    std::uint8_t code = 0;          // ICMP code of an Unreachable or TimeExceeded answer
    std::uint8_t tos = 0;           // of the answering packet
    std::uint32_t roundTripUs = 0;  // the same time in microseconds, for measurements
};

class IcmpPlatform {
public:
    virtual ~IcmpPlatform() = default;
    // Opens the ICMP socket (a datagram "ping" socket where allowed, a raw one otherwise); false
    // when neither kind can be opened.
    virtual bool openEcho() = 0;
    // Releases what openEcho took; echoes after it open a socket of their own.
    virtual void closeEcho() {}
    // One echo. Only the answer to this very request counts: a late answer to an earlier
    // request or another program's echo never does.
    virtual EchoAnswer echo(const EchoAttempt& attempt) = 0;
    // The hardware address of an on-link target, resolved if need be; empty when there is none
    // (off-link target, no answer).
    virtual std::vector<std::uint8_t> hardwareAddress(std::uint32_t target) = 0;
};

// The service in use: the kernel's, unless something else is installed.
IcmpPlatform& icmpPlatform();
// Installs `platform` (the caller keeps ownership); nullptr restores the kernel's.
void setIcmpPlatform(IcmpPlatform* platform);
