#pragma once

#include "platform/icmp/IcmpEcho.h"
#include "platform/base/PollDeadline.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// ICMP echo over the kernel's sockets, standing in for the handheld's transport-control call:
// one socket class for both families, each family's own ways given by its IcmpEchoFamily
// (IcmpEchoFamily.h), Ipv4Echo or Ipv6Echo.
namespace platform {

template <IcmpFamily Family>
struct IcmpEchoFamily;

template <class Family>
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
    // over. The thread's interrupt (Interrupt.h) ends the wait at once as TimedOut. A probe of
    // the other family fails with WSAEAFNOSUPPORT and sends nothing.
    IcmpOutcome echo(const IcmpProbe& probe);

    // For one raw socket shared by many echoes in flight (the helper's), each told apart by the
    // sequence its sender gives it. send() sends without waiting: false when the request could
    // not go out, the outcome settled. nextAnswer() reads what waits, without waiting, until a
    // packet answers one of the requests (`destinationOf` gives the destination of a sequence
    // still waiting, nothing for any other): true with that sequence and its outcome, whose
    // round trip is the caller's to fill in; false when nothing more waits.
    bool send(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome);
    bool nextAnswer(const std::function<std::optional<IcmpAddress>(std::uint16_t)>& destinationOf,
                    std::uint16_t& sequence, IcmpOutcome& outcome);
    int descriptor() const { return fd_; }

    IcmpEchoSocket(const IcmpEchoSocket&) = delete;
    IcmpEchoSocket& operator=(const IcmpEchoSocket&) = delete;

private:
    IcmpEchoSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier);

    using Clock = std::chrono::steady_clock;

    // False, with the outcome settled, when the probe is of the other family or an option
    // cannot be set.
    bool applyOptions(const IcmpProbe& probe, IcmpOutcome& outcome);
    // False, with the outcome settled, when the request could not go out.
    bool sendRequest(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome);
    // Reads what arrives until a message answers the request (Ready, the outcome settled by it),
    // the deadline passes, the thread's interrupt is raised or the socket fails.
    WaitResult awaitAnswer(const IcmpAddress& destination, std::uint16_t sequence, Clock::time_point deadline,
                           IcmpOutcome& outcome);
    // One waiting message each, matched against the request: true when it settled the outcome.
    bool readRawMessage(const IcmpAddress& destination, std::uint16_t sequence, IcmpOutcome& outcome);
    bool readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome);
    bool readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome);

    int fd_;
    IcmpSocketKind kind_;
    std::uint16_t identifier_; // of the raw kind; the kernel picks it for the datagram kind
};

// Both are made once, in IcmpEchoSocket.cpp.
extern template class IcmpEchoSocket<IcmpEchoFamily<IcmpFamily::Ipv4>>;
extern template class IcmpEchoSocket<IcmpEchoFamily<IcmpFamily::Ipv6>>;

} // namespace platform
