/*
 * Carries ICMP echoes over Linux sockets for either address family: it opens a datagram or raw
 * socket, sends a request, polls for the answer and turns the result into an IcmpOutcome. The
 * family's own work comes in through callbacks, prepare for opening and two readers for the wait.
 * Failures travel in errno until icmpSocketFailure translates them, so nothing that may change
 * errno can come between a failing call and its use. The receive buffer belongs to the thread,
 * while the sequence counter is shared by the process.
 */
#include "platform/icmp/IcmpSocketSupport.h"

#include "platform/base/WinsockErrors.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <vector>

namespace platform {

int icmpSocketFailure(int error)
{
    return error == 0 ? wsa::kNetworkDown : winsockErrorFromErrno(error);
}

std::uint16_t nextEchoSequence()
{
    // The first call seeds the counter at random; each call then takes the next value, and 65535
    // is followed by 0. The increment guards no other data, so relaxed ordering is enough.
    static std::atomic<std::uint16_t> sequence{static_cast<std::uint16_t>(std::random_device{}())};
    return sequence.fetch_add(1, std::memory_order_relaxed);
}

int setIntOption(int fd, int level, int name, int value)
{
    return ::setsockopt(fd, level, name, &value, sizeof value);
}

std::optional<OpenedIcmpSocket> openIcmpSocket(
    int domain, int protocol, IcmpSocketChoice choice,
    const std::function<bool(int fd, IcmpSocketKind kind, std::uint16_t identifier)>& prepare, int* error)
{
    const std::array<IcmpSocketKind, 2> kinds{IcmpSocketKind::Datagram, IcmpSocketKind::Raw};
    // The range runs from first up to but not including last: RawOnly gives index 1, DatagramOnly
    // index 0, and any other choice both, with the raw socket as the fallback.
    const std::size_t first = choice == IcmpSocketChoice::RawOnly ? 1 : 0;
    const std::size_t last = choice == IcmpSocketChoice::DatagramOnly ? 1 : 2;
    int lastError = 0;
    for (std::size_t i = first; i < last; ++i) {
        const int type = kinds[i] == IcmpSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW;
        const int fd = ::socket(domain, type | SOCK_CLOEXEC, protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        const auto identifier = static_cast<std::uint16_t>(std::random_device{}());
        if (!prepare(fd, kinds[i], identifier)) {
            // Saved before close, which may overwrite errno; prepare has to leave its reason there
            // when it returns false.
            lastError = errno;
            ::close(fd);
            continue;
        }
        return OpenedIcmpSocket{fd, kinds[i], identifier};
    }
    if (error)
        *error = icmpSocketFailure(lastError);
    return std::nullopt;
}

void discardPending(int fd, IcmpSocketKind kind)
{
    std::array<std::uint8_t, 512> scratch{};
    // An empty message returns 0 and must not end the loop; an empty queue returns -1 because of
    // MSG_DONTWAIT.
    while (::recv(fd, scratch.data(), scratch.size(), MSG_DONTWAIT) >= 0) {
    }
    if (kind == IcmpSocketKind::Datagram) {
        while (::recv(fd, scratch.data(), scratch.size(), MSG_DONTWAIT | MSG_ERRQUEUE) >= 0) {
        }
    }
    clearPendingError(fd);
}

bool receiveIcmp(int fd, int flags, ReceivedIcmp& received)
{
    // Room for the largest echo a request of 16-bit size can bring back.
    thread_local std::vector<std::uint8_t> buffer(65536 + 64);
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &received.source;
    message.msg_namelen = sizeof received.source;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = received.control.data();
    message.msg_controllen = received.control.size();
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | flags);
    if (got < 0)
        return false;
    // The next receiveIcmp on this thread overwrites these bytes, even when it reads another
    // socket, so anything needed longer must be copied first.
    received.bytes = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got));
    // recvmsg takes msg_controllen as the room available and returns it as the bytes filled, which
    // is what controlBytes needs.
    received.controlLength = message.msg_controllen;
    return true;
}

bool sendIcmp(int fd, std::span<const std::uint8_t> request, const sockaddr* target, socklen_t targetLength,
              std::uint8_t hostUnreachableCode, IcmpOutcome& outcome)
{
    ssize_t sent;
    do {
        sent = ::sendto(fd, request.data(), request.size(), 0, target, targetLength);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return true;
    if (errno == ENETUNREACH || errno == EHOSTUNREACH) {
        outcome.kind = IcmpOutcome::Kind::Unreachable;
        outcome.code = errno == ENETUNREACH ? 0 : hostUnreachableCode;
    } else {
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
    }
    return false;
}

WaitResult awaitIcmpAnswer(int fd, WaitClock::time_point deadline, const std::function<bool()>& readQueuedError,
                           const std::function<bool()>& readMessage)
{
    while (WaitClock::now() < deadline) {
        short revents = 0;
        const WaitResult waited = waitForEvents(fd, POLLIN, deadline, &revents);
        if (waited != WaitResult::Ready)
            return waited;
        // With both events set, the message reader runs only if the error reader found no answer.
        // When neither did, the loop polls again against the same deadline.
        if (((revents & POLLERR) && readQueuedError()) || ((revents & POLLIN) && readMessage()))
            return WaitResult::Ready;
    }
    return WaitResult::TimedOut;
}

void settleWait(WaitResult waited, WaitClock::time_point sentAt, IcmpOutcome& outcome)
{
    switch (waited) {
    case WaitResult::Ready:
        // The kind is left alone here, because the reader that found the answer has already
        // settled it.
        outcome.roundTripUs = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(WaitClock::now() - sentAt).count());
        break;
    case WaitResult::TimedOut:
    case WaitResult::Interrupted:
        outcome.kind = IcmpOutcome::Kind::TimedOut;
        break;
    case WaitResult::Failed:
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
        break;
    }
}

void clearPendingError(int fd)
{
    // Reading SO_ERROR also resets it, so the value itself is not used.
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
}

bool settleAnswer(EchoMatch&& match, IcmpOutcome& outcome)
{
    // NotOurs returns before the outcome is touched, so the wait can go on; the other kinds share
    // the copying below.
    switch (match.kind) {
    case EchoMatch::Kind::NotOurs:
        return false;
    case EchoMatch::Kind::Reply:
        outcome.kind = IcmpOutcome::Kind::Reply;
        break;
    case EchoMatch::Kind::TimeExceeded:
        outcome.kind = IcmpOutcome::Kind::TimeExceeded;
        break;
    case EchoMatch::Kind::Unreachable:
        outcome.kind = IcmpOutcome::Kind::Unreachable;
        break;
    }
    outcome.from = match.from;
    outcome.code = match.code;
    outcome.ttl = match.ttl;
    outcome.tos = match.tos;
    outcome.data = std::move(match.data);
    return true;
}

} // namespace platform
