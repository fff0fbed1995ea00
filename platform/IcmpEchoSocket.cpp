#include "platform/IcmpEchoSocket.h"

#include "platform/IcmpEchoFilter.h"
#include "platform/IcmpEchoPacket.h"
#include "platform/IcmpSocketSupport.h"
#include "platform/PollDeadline.h"

#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <span>

namespace platform {

namespace {

sockaddr_in socketAddress(std::uint32_t address)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    return target;
}

int openKind(IcmpSocketKind kind)
{
    return ::socket(AF_INET, (kind == IcmpSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW) | SOCK_CLOEXEC, IPPROTO_ICMP);
}

// What every socket of either kind needs before its first echo.
bool prepareSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier)
{
    // A sweep may include the block's broadcast address; that is a silent target, not an error.
    if (setIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1) != 0)
        return false;
    if (kind == IcmpSocketKind::Datagram) {
        // Time-exceeded and unreachable answers reach a datagram socket only through its error
        // queue; the TTL and TOS of replies come as control messages.
        return setIntOption(fd, IPPROTO_IP, IP_RECVERR, 1) == 0 && setIntOption(fd, IPPROTO_IP, IP_RECVTTL, 1) == 0 &&
               setIntOption(fd, IPPROTO_IP, IP_RECVTOS, 1) == 0;
    }
    // A raw socket sees every ICMP message of this namespace; let through only the kinds that
    // can answer an echo.
    icmp_filter filter{};
    filter.data = ~static_cast<std::uint32_t>((1u << kIcmpEchoReply) | (1u << kIcmpDestinationUnreachable) |
                                              (1u << kIcmpTimeExceeded));
    return ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter) == 0 &&
           attachEchoAnswerFilter(fd, identifier) &&
           setIntOption(fd, SOL_SOCKET, SO_RCVBUF, kRawReceiveBufferBytes) == 0;
}

// One packet as the socket hands it over, with the control data that came along.
struct ReceivedPacket {
    std::span<const std::uint8_t> bytes; // in the calling thread's receive buffer
    std::uint32_t source = 0;
    alignas(cmsghdr) std::array<std::uint8_t, 512> control{};
    std::size_t controlLength = 0;

    std::span<const std::uint8_t> controlBytes() const { return {control.data(), controlLength}; }
};

// The next packet of the socket, or of its error queue with MSG_ERRQUEUE, without waiting:
// false when there is none.
bool receivePacket(int fd, int flags, ReceivedPacket& packet)
{
    // Room for the largest echo a request of 16-bit size can bring back.
    thread_local std::vector<std::uint8_t> buffer(65536 + 64);
    sockaddr_in source{};
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = packet.control.data();
    message.msg_controllen = packet.control.size();
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | flags);
    if (got < 0)
        return false;
    packet.bytes = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got));
    packet.source = source.sin_addr.s_addr;
    packet.controlLength = message.msg_controllen;
    return true;
}

} // namespace

std::unique_ptr<IcmpEchoSocket> IcmpEchoSocket::open(IcmpSocketChoice choice, int* error)
{
    std::array<IcmpSocketKind, 2> kinds{IcmpSocketKind::Datagram, IcmpSocketKind::Raw};
    std::size_t first = choice == IcmpSocketChoice::RawOnly ? 1 : 0;
    std::size_t last = choice == IcmpSocketChoice::DatagramOnly ? 1 : 2;
    int lastError = 0;
    for (std::size_t i = first; i < last; ++i) {
        const int fd = openKind(kinds[i]);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        const auto identifier = static_cast<std::uint16_t>(std::random_device{}());
        if (!prepareSocket(fd, kinds[i], identifier)) {
            lastError = errno;
            ::close(fd);
            continue;
        }
        return std::unique_ptr<IcmpEchoSocket>(new IcmpEchoSocket(fd, kinds[i], identifier));
    }
    if (error)
        *error = icmpSocketFailure(lastError);
    return nullptr;
}

IcmpEchoSocket::IcmpEchoSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier)
    : fd_(fd), kind_(kind), identifier_(identifier)
{
}

IcmpEchoSocket::~IcmpEchoSocket()
{
    ::close(fd_);
}

bool IcmpEchoSocket::applyOptions(const IcmpProbe& probe, IcmpOutcome& outcome)
{
    // The socket outlives one echo, so every option is set each time, back to the default
    // where the probe asks for nothing (a TTL of -1 means the system's default).
    const int ttl = probe.ttl == 0 ? -1 : probe.ttl;
    const int pmtu = (probe.flags & kDontFragment) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    if (setIntOption(fd_, IPPROTO_IP, IP_TTL, ttl) != 0 || setIntOption(fd_, IPPROTO_IP, IP_TOS, probe.tos) != 0 ||
        setIntOption(fd_, IPPROTO_IP, IP_MTU_DISCOVER, pmtu) != 0 ||
        ::setsockopt(fd_, IPPROTO_IP, IP_OPTIONS, probe.options.empty() ? nullptr : probe.options.data(),
                     static_cast<socklen_t>(probe.options.size())) != 0) {
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
        return false;
    }
    return true;
}

void IcmpEchoSocket::discardPending()
{
    // Whatever waits before the send cannot answer it: late replies and errors of earlier
    // requests go now, so they never stand in the way.
    std::array<std::uint8_t, 512> scratch{};
    while (::recv(fd_, scratch.data(), scratch.size(), MSG_DONTWAIT) >= 0) {
    }
    if (kind_ == IcmpSocketKind::Datagram) {
        while (::recv(fd_, scratch.data(), scratch.size(), MSG_DONTWAIT | MSG_ERRQUEUE) >= 0) {
        }
    }
    clearPendingError(fd_);
}

bool IcmpEchoSocket::readRawPacket(std::uint32_t destination, std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedPacket packet;
    if (!receivePacket(fd_, 0, packet))
        return false;
    return settleAnswer(matchRawPacket(packet.bytes, destination, identifier_, sequence), outcome);
}

bool IcmpEchoSocket::readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedPacket packet;
    // A raw socket learns of errors by reading them as packets; its error queue stays empty.
    if (kind_ == IcmpSocketKind::Raw || !receivePacket(fd_, MSG_ERRQUEUE, packet)) {
        clearPendingError(fd_);
        return false;
    }
    return settleAnswer(matchQueuedError(packet.controlBytes(), packet.bytes, sequence), outcome);
}

bool IcmpEchoSocket::readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedPacket packet;
    if (!receivePacket(fd_, 0, packet))
        return false;
    EchoMatch match = matchDatagramReply(packet.bytes, sequence);
    readReplyControl(packet.controlBytes(), match);
    // The kernel has taken the IP header away; the source comes with the packet instead.
    match.from = packet.source;
    return settleAnswer(std::move(match), outcome);
}

bool IcmpEchoSocket::sendRequest(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    // The kernel puts the identifier of a datagram socket in itself.
    const auto request = buildEchoRequest(kind_ == IcmpSocketKind::Raw ? identifier_ : 0, sequence, probe.data);
    const sockaddr_in target = socketAddress(probe.destination);
    ssize_t sent;
    do {
        sent = ::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                        sizeof target);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return true;
    // No route from here is the same as a router saying so: the destination is unreachable.
    if (errno == ENETUNREACH || errno == EHOSTUNREACH) {
        outcome.kind = IcmpOutcome::Kind::Unreachable;
        outcome.code = errno == ENETUNREACH ? 0 : 1;
    } else {
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
    }
    return false;
}

WaitResult IcmpEchoSocket::awaitAnswer(std::uint32_t destination, std::uint16_t sequence, Clock::time_point deadline,
                                       IcmpOutcome& outcome)
{
    // Checked before every wait, so that a stream of other traffic cannot stretch the deadline.
    while (Clock::now() < deadline) {
        short revents = 0;
        const WaitResult waited = waitForEvents(fd_, POLLIN, deadline, &revents);
        if (waited != WaitResult::Ready)
            return waited;
        const bool answered = ((revents & POLLERR) && readQueuedError(sequence, outcome)) ||
                              ((revents & POLLIN) && (kind_ == IcmpSocketKind::Raw
                                                          ? readRawPacket(destination, sequence, outcome)
                                                          : readDatagramReply(sequence, outcome)));
        if (answered)
            return WaitResult::Ready;
    }
    return WaitResult::TimedOut;
}

bool IcmpEchoSocket::send(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    return applyOptions(probe, outcome) && sendRequest(probe, sequence, outcome);
}

bool IcmpEchoSocket::nextAnswer(const std::function<std::optional<std::uint32_t>(std::uint16_t)>& destinationOf,
                                std::uint16_t& sequence, IcmpOutcome& outcome)
{
    ReceivedPacket packet;
    while (receivePacket(fd_, 0, packet)) {
        const auto answered = answeredSequence(packet.bytes, identifier_);
        const auto destination = answered ? destinationOf(*answered) : std::nullopt;
        if (destination && settleAnswer(matchRawPacket(packet.bytes, *destination, identifier_, *answered), outcome)) {
            sequence = *answered;
            return true;
        }
    }
    clearPendingError(fd_);
    return false;
}

IcmpOutcome IcmpEchoSocket::echo(const IcmpProbe& probe)
{
    IcmpOutcome outcome;
    if (!applyOptions(probe, outcome))
        return outcome;
    discardPending();

    const std::uint16_t sequence = nextEchoSequence();
    const auto sentAt = Clock::now();
    if (!sendRequest(probe, sequence, outcome))
        return outcome;
    const auto deadline = sentAt + std::chrono::milliseconds(probe.timeoutMs);
    switch (awaitAnswer(probe.destination, sequence, deadline, outcome)) {
    case WaitResult::Ready:
        outcome.roundTripUs =
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sentAt).count());
        break;
    case WaitResult::TimedOut:
    case WaitResult::Interrupted: // a stopped run counts the request as unanswered
        outcome.kind = IcmpOutcome::Kind::TimedOut;
        break;
    case WaitResult::Failed:
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
        break;
    }
    return outcome;
}

} // namespace platform
