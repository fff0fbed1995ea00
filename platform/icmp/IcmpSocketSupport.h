#pragma once

#include "platform/icmp/IcmpEcho.h"
#include "platform/icmp/IcmpEchoPacket.h"
#include "platform/base/PollDeadline.h"

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

// What the ICMP sockets of both families share: opening, sequence numbers, options and errors,
// receiving, sending, the wait for an answer and how a matched answer becomes an outcome. Only
// the packets, addresses and socket options of each family are their own.
namespace platform {

// The Winsock-style code of a failure with `error` (errno); a code of 0 would read as success
// further up, so it stands for a network that is down.
int icmpSocketFailure(int error);

// Sequence numbers are shared by every ICMP socket of the process, of both families, so that no
// two requests that might be in flight at once carry the same one.
std::uint16_t nextEchoSequence();

int setIntOption(int fd, int level, int name, int value);

// Room for a few hundred answers in flight at once: a raw socket's queue holds only answers to
// its own requests (its filter sees to that), and it is read as they come.
inline constexpr int kRawReceiveBufferBytes = 256 * 1024;

struct OpenedIcmpSocket {
    int fd = -1;
    IcmpSocketKind kind = IcmpSocketKind::Datagram;
    std::uint16_t identifier = 0; // the raw kind's own; the kernel picks it for the datagram kind
};

// A socket of `domain` and `protocol`, of the first kind `choice` allows that can be opened and
// made ready by `prepare`. Nothing when none can; then *error (when given) holds the
// Winsock-style reason of the last attempt.
std::optional<OpenedIcmpSocket> openIcmpSocket(
    int domain, int protocol, IcmpSocketChoice choice,
    const std::function<bool(int fd, IcmpSocketKind kind, std::uint16_t identifier)>& prepare, int* error);

// Whatever waits before a send cannot answer it: late replies and errors of earlier requests go,
// so they never stand in the way.
void discardPending(int fd, IcmpSocketKind kind);

// A pending socket error that no queued message explains would keep poll reporting POLLERR.
void clearPendingError(int fd);

// One message as the socket hands it over, with its sender and the control data that came along.
struct ReceivedIcmp {
    std::span<const std::uint8_t> bytes; // in the calling thread's receive buffer
    sockaddr_storage source{};
    alignas(cmsghdr) std::array<std::uint8_t, 512> control{};
    std::size_t controlLength = 0;

    std::span<const std::uint8_t> controlBytes() const { return {control.data(), controlLength}; }
};

// The next message of the socket, or of its error queue with MSG_ERRQUEUE, without waiting:
// false when there is none.
bool receiveIcmp(int fd, int flags, ReceivedIcmp& received);

// Sends one request, again after a signal. False, with the outcome settled, when it could not go
// out: no route from here is the same as a router saying so, Unreachable with code 0 for the
// network and `hostUnreachableCode` (the family's own) for the host.
bool sendIcmp(int fd, std::span<const std::uint8_t> request, const sockaddr* target, socklen_t targetLength,
              std::uint8_t hostUnreachableCode, IcmpOutcome& outcome);

// Reads what arrives on `fd` until a message answers the request (Ready, the outcome settled by
// the reader that found it), the deadline passes, the thread's interrupt is raised or the socket
// fails. The deadline is checked before every wait, so that a stream of other traffic cannot
// stretch it. Each reader takes one waiting message: true when it answered the request.
WaitResult awaitIcmpAnswer(int fd, WaitClock::time_point deadline, const std::function<bool()>& readQueuedError,
                           const std::function<bool()>& readMessage);

// Settles an echo's outcome after its wait: the round trip from `sentAt` for an answer, TimedOut
// when none came in time or the run was stopped (it counts as unanswered), Failed with the
// reason in errno when the wait failed.
void settleWait(WaitResult waited, WaitClock::time_point sentAt, IcmpOutcome& outcome);

// Takes a matched answer into the outcome: true when the message answered the request.
bool settleAnswer(EchoMatch&& match, IcmpOutcome& outcome);

} // namespace platform
