#pragma once

#include "platform/base/PollDeadline.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

// ICMP echo over the kernel's sockets, standing in for the handheld's transport-control call.
// Addresses are IPv4 values in network byte order.
namespace platform {

// A datagram ("ping") socket needs no privilege when net.ipv4.ping_group_range holds one of the
// process's groups; a raw socket needs CAP_NET_RAW.
enum class IcmpSocketKind { Datagram, Raw };
enum class IcmpSocketChoice { Any, DatagramOnly, RawOnly };

struct IcmpProbe {
    std::uint32_t destination = 0;
    std::uint8_t ttl = 0;   // 0: the system's default
    std::uint8_t tos = 0;
    std::uint8_t flags = 0; // IP flags of the request; kDontFragment is the one with an effect
    std::vector<std::uint8_t> options;
    std::vector<std::uint8_t> data;
    std::uint32_t timeoutMs = 500;
};

inline constexpr std::uint8_t kDontFragment = 0x02;

struct IcmpOutcome {
    // Reply: the destination echoed. TimeExceeded: a router on the way dropped it and said so.
    // Unreachable: a router (or this host) said the destination cannot be reached.
    enum class Kind { Reply, TimeExceeded, Unreachable, TimedOut, Failed } kind = Kind::TimedOut;
    std::uint32_t from = 0;        // address that answered
    std::array<std::uint8_t, 16> from6{}; // address that answered an ICMPv6 echo
    std::uint32_t roundTripUs = 0; // from the send to the answer
    std::uint8_t ttl = 0, tos = 0; // of the answering packet
    std::uint8_t code = 0;         // ICMP code of an Unreachable or TimeExceeded answer
    std::vector<std::uint8_t> data; // the echoed data of a reply
    int error = 0;                 // Winsock-style code when Failed
};

class IcmpEchoSocket {
public:
    // A socket of the chosen kind; Any tries the datagram kind first. Null when none can be
    // opened; then *error (when given) holds the Winsock-style reason of the last attempt.
    static std::unique_ptr<IcmpEchoSocket> open(IcmpSocketChoice choice = IcmpSocketChoice::Any,
                                                int* error = nullptr);
    ~IcmpEchoSocket();
    IcmpSocketKind kind() const { return kind_; }

    // Sends one echo request and waits, at most probe.timeoutMs from the send, for the answer
    // to this request. Answers to earlier requests and other programs' echo traffic are passed
    // over. The thread's interrupt (Interrupt.h) ends the wait at once as TimedOut.
    IcmpOutcome echo(const IcmpProbe& probe);

    // For one raw socket shared by many echoes in flight (the helper's), each told apart by the
    // sequence its sender gives it. send() sends without waiting: false when the request could
    // not go out, the outcome settled. nextAnswer() reads what waits, without waiting, until a
    // packet answers one of the requests (`destinationOf` gives the destination of a sequence
    // still waiting, nothing for any other): true with that sequence and its outcome, whose
    // round trip is the caller's to fill in; false when nothing more waits.
    bool send(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome);
    bool nextAnswer(const std::function<std::optional<std::uint32_t>(std::uint16_t)>& destinationOf,
                    std::uint16_t& sequence, IcmpOutcome& outcome);
    int descriptor() const { return fd_; }

    IcmpEchoSocket(const IcmpEchoSocket&) = delete;
    IcmpEchoSocket& operator=(const IcmpEchoSocket&) = delete;

private:
    IcmpEchoSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier);

    using Clock = std::chrono::steady_clock;

    bool applyOptions(const IcmpProbe& probe, IcmpOutcome& outcome);
    // False, with the outcome settled, when the request could not go out.
    bool sendRequest(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome);
    // Reads what arrives until a packet answers the request (Ready, the outcome settled by it),
    // the deadline passes, the thread's interrupt is raised or the socket fails.
    WaitResult awaitAnswer(std::uint32_t destination, std::uint16_t sequence, Clock::time_point deadline,
                           IcmpOutcome& outcome);
    // One waiting packet each, matched against the request: true when it settled the outcome.
    bool readRawPacket(std::uint32_t destination, std::uint16_t sequence, IcmpOutcome& outcome);
    bool readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome);
    bool readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome);

    int fd_;
    IcmpSocketKind kind_;
    std::uint16_t identifier_; // of the raw kind; the kernel picks it for the datagram kind
};

} // namespace platform
