#pragma once

#include "platform/icmp/Icmp6EchoPacket.h"
#include "platform/icmp/IcmpEchoSocket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// ICMPv6 echo over the kernel's sockets: the IPv6 side of IcmpEchoSocket, with the same kinds
// (a datagram "ping" socket where net.ipv4.ping_group_range allows it, which governs both
// families; a raw one with CAP_NET_RAW), the same outcomes and the same waits.
namespace platform {

struct Icmp6Probe {
    Ipv6Address destination{};
    std::uint32_t scopeId = 0;      // the interface of a link-local destination; 0 for none
    std::uint8_t hopLimit = 0;      // 0: the system's default
    std::uint8_t trafficClass = 0;
    bool dontFragment = false;      // IPv6 routers never fragment; this keeps the host from it too
    std::vector<std::uint8_t> data;
    std::uint32_t timeoutMs = 500;
};

class Icmp6EchoSocket {
public:
    // As IcmpEchoSocket::open.
    static std::unique_ptr<Icmp6EchoSocket> open(IcmpSocketChoice choice = IcmpSocketChoice::Any,
                                                 int* error = nullptr);
    ~Icmp6EchoSocket();
    IcmpSocketKind kind() const { return kind_; }

    // Sends one echo request and waits, at most probe.timeoutMs from the send, for the answer to
    // this request (in the outcome's from6, hop limit as ttl, traffic class as tos). Answers to
    // earlier requests and other programs' echo traffic are passed over. The thread's interrupt
    // ends the wait at once as TimedOut.
    IcmpOutcome echo(const Icmp6Probe& probe);

    // As IcmpEchoSocket::send and nextAnswer, for one raw socket shared by many echoes in flight
    // (the helper's); `destinationOf` gives the destination of a sequence still waiting.
    bool send(const Icmp6Probe& probe, std::uint16_t sequence, IcmpOutcome& outcome);
    bool nextAnswer(const std::function<std::optional<Ipv6Address>(std::uint16_t)>& destinationOf,
                    std::uint16_t& sequence, IcmpOutcome& outcome);
    int descriptor() const { return fd_; }

    Icmp6EchoSocket(const Icmp6EchoSocket&) = delete;
    Icmp6EchoSocket& operator=(const Icmp6EchoSocket&) = delete;

private:
    Icmp6EchoSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier);

    using Clock = std::chrono::steady_clock;

    bool applyOptions(const Icmp6Probe& probe, IcmpOutcome& outcome);
    bool sendRequest(const Icmp6Probe& probe, std::uint16_t sequence, IcmpOutcome& outcome);
    WaitResult awaitAnswer(const Ipv6Address& destination, std::uint16_t sequence, Clock::time_point deadline,
                           IcmpOutcome& outcome);
    bool readRawMessage(const Ipv6Address& destination, std::uint16_t sequence, IcmpOutcome& outcome);
    bool readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome);
    bool readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome);

    int fd_;
    IcmpSocketKind kind_;
    std::uint16_t identifier_; // of the raw kind; the kernel picks it for the datagram kind
};

} // namespace platform
