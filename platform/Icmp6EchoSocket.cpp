#include "platform/Icmp6EchoSocket.h"

#include "platform/IcmpEchoFilter.h"
#include "platform/IcmpSocketSupport.h"
#include "platform/PollDeadline.h"

#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <span>

namespace platform {

namespace {

int openKind(IcmpSocketKind kind)
{
    return ::socket(AF_INET6, (kind == IcmpSocketKind::Datagram ? SOCK_DGRAM : SOCK_RAW) | SOCK_CLOEXEC,
                    IPPROTO_ICMPV6);
}

bool prepareSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier)
{
    // The hop limit and traffic class of replies come as control messages.
    if (setIntOption(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, 1) != 0 || setIntOption(fd, IPPROTO_IPV6, IPV6_RECVTCLASS, 1) != 0)
        return false;
    if (kind == IcmpSocketKind::Datagram) {
        // Time-exceeded and unreachable answers reach a datagram socket only through its error queue.
        return setIntOption(fd, IPPROTO_IPV6, IPV6_RECVERR, 1) == 0;
    }
    // A raw socket sees every ICMPv6 message of this namespace (neighbour discovery and other
    // programs' pings included); let through only the kinds that can answer an echo, and of them
    // only the answers to this socket's own requests.
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(kIcmp6EchoReply, &filter);
    ICMP6_FILTER_SETPASS(kIcmp6DestinationUnreachable, &filter);
    ICMP6_FILTER_SETPASS(kIcmp6TimeExceeded, &filter);
    return ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0
        && attachEcho6AnswerFilter(fd, identifier)
        && setIntOption(fd, SOL_SOCKET, SO_RCVBUF, kRawReceiveBufferBytes) == 0;
}

struct ReceivedMessage {
    std::span<const std::uint8_t> bytes;
    Ipv6Address source{};
    alignas(cmsghdr) std::array<std::uint8_t, 512> control{};
    std::size_t controlLength = 0;

    std::span<const std::uint8_t> controlBytes() const { return {control.data(), controlLength}; }
};

bool receiveMessage(int fd, int flags, ReceivedMessage& received)
{
    thread_local std::vector<std::uint8_t> buffer(65536 + 64);
    sockaddr_in6 source{};
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = received.control.data();
    message.msg_controllen = received.control.size();
    const ssize_t got = ::recvmsg(fd, &message, MSG_DONTWAIT | flags);
    if (got < 0)
        return false;
    received.bytes = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got));
    std::memcpy(received.source.data(), &source.sin6_addr, received.source.size());
    received.controlLength = message.msg_controllen;
    return true;
}

} // namespace

std::unique_ptr<Icmp6EchoSocket> Icmp6EchoSocket::open(IcmpSocketChoice choice, int* error)
{
    const std::array<IcmpSocketKind, 2> kinds{IcmpSocketKind::Datagram, IcmpSocketKind::Raw};
    const std::size_t first = choice == IcmpSocketChoice::RawOnly ? 1 : 0;
    const std::size_t last = choice == IcmpSocketChoice::DatagramOnly ? 1 : 2;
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
        return std::unique_ptr<Icmp6EchoSocket>(new Icmp6EchoSocket(fd, kinds[i], identifier));
    }
    if (error)
        *error = icmpSocketFailure(lastError);
    return nullptr;
}

Icmp6EchoSocket::Icmp6EchoSocket(int fd, IcmpSocketKind kind, std::uint16_t identifier)
    : fd_(fd), kind_(kind), identifier_(identifier)
{
}

Icmp6EchoSocket::~Icmp6EchoSocket()
{
    ::close(fd_);
}

bool Icmp6EchoSocket::applyOptions(const Icmp6Probe& probe, IcmpOutcome& outcome)
{
    // Every option each time, back to the default where the probe asks for nothing.
    const int hopLimit = probe.hopLimit == 0 ? -1 : probe.hopLimit;
    const int pmtu = probe.dontFragment ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_DONT;
    if (setIntOption(fd_, IPPROTO_IPV6, IPV6_UNICAST_HOPS, hopLimit) != 0
        || setIntOption(fd_, IPPROTO_IPV6, IPV6_TCLASS, probe.trafficClass) != 0
        || setIntOption(fd_, IPPROTO_IPV6, IPV6_MTU_DISCOVER, pmtu) != 0) {
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
        return false;
    }
    return true;
}

void Icmp6EchoSocket::discardPending()
{
    std::array<std::uint8_t, 512> scratch{};
    while (::recv(fd_, scratch.data(), scratch.size(), MSG_DONTWAIT) >= 0) {
    }
    if (kind_ == IcmpSocketKind::Datagram) {
        while (::recv(fd_, scratch.data(), scratch.size(), MSG_DONTWAIT | MSG_ERRQUEUE) >= 0) {
        }
    }
    clearPendingError(fd_);
}

bool Icmp6EchoSocket::readRawMessage(const Ipv6Address& destination, std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedMessage received;
    if (!receiveMessage(fd_, 0, received))
        return false;
    EchoMatch match = matchRaw6Message(received.bytes, received.source, destination, identifier_, sequence);
    readReply6Control(received.controlBytes(), match);
    return settleAnswer(std::move(match), outcome);
}

bool Icmp6EchoSocket::readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedMessage received;
    if (kind_ == IcmpSocketKind::Raw || !receiveMessage(fd_, MSG_ERRQUEUE, received)) {
        clearPendingError(fd_);
        return false;
    }
    return settleAnswer(matchQueued6Error(received.controlBytes(), received.bytes, sequence), outcome);
}

bool Icmp6EchoSocket::readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedMessage received;
    if (!receiveMessage(fd_, 0, received))
        return false;
    EchoMatch match = matchDatagram6Reply(received.bytes, sequence);
    readReply6Control(received.controlBytes(), match);
    match.from6 = received.source;
    return settleAnswer(std::move(match), outcome);
}

bool Icmp6EchoSocket::sendRequest(const Icmp6Probe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    // The kernel puts the identifier of a datagram socket in itself, and the checksum of both kinds.
    const auto request = buildEcho6Request(kind_ == IcmpSocketKind::Raw ? identifier_ : 0, sequence, probe.data);
    sockaddr_in6 target{};
    target.sin6_family = AF_INET6;
    std::memcpy(&target.sin6_addr, probe.destination.data(), probe.destination.size());
    target.sin6_scope_id = probe.scopeId;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                        sizeof target);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        return true;
    if (errno == ENETUNREACH || errno == EHOSTUNREACH) {
        // As RFC 4443 codes: 0 no route, 3 address unreachable.
        outcome.kind = IcmpOutcome::Kind::Unreachable;
        outcome.code = errno == ENETUNREACH ? 0 : 3;
    } else {
        outcome.kind = IcmpOutcome::Kind::Failed;
        outcome.error = icmpSocketFailure(errno);
    }
    return false;
}

WaitResult Icmp6EchoSocket::awaitAnswer(const Ipv6Address& destination, std::uint16_t sequence,
                                        Clock::time_point deadline, IcmpOutcome& outcome)
{
    while (Clock::now() < deadline) {
        short revents = 0;
        const WaitResult waited = waitForEvents(fd_, POLLIN, deadline, &revents);
        if (waited != WaitResult::Ready)
            return waited;
        const bool answered = ((revents & POLLERR) && readQueuedError(sequence, outcome))
            || ((revents & POLLIN)
                && (kind_ == IcmpSocketKind::Raw ? readRawMessage(destination, sequence, outcome)
                                                 : readDatagramReply(sequence, outcome)));
        if (answered)
            return WaitResult::Ready;
    }
    return WaitResult::TimedOut;
}

bool Icmp6EchoSocket::send(const Icmp6Probe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    return applyOptions(probe, outcome) && sendRequest(probe, sequence, outcome);
}

bool Icmp6EchoSocket::nextAnswer(const std::function<std::optional<Ipv6Address>(std::uint16_t)>& destinationOf,
                                 std::uint16_t& sequence, IcmpOutcome& outcome)
{
    ReceivedMessage received;
    while (receiveMessage(fd_, 0, received)) {
        const auto answered = answeredSequence6(received.bytes, identifier_);
        const auto destination = answered ? destinationOf(*answered) : std::nullopt;
        if (!destination)
            continue;
        EchoMatch match = matchRaw6Message(received.bytes, received.source, *destination, identifier_, *answered);
        readReply6Control(received.controlBytes(), match);
        if (settleAnswer(std::move(match), outcome)) {
            sequence = *answered;
            return true;
        }
    }
    clearPendingError(fd_);
    return false;
}

IcmpOutcome Icmp6EchoSocket::echo(const Icmp6Probe& probe)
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
        outcome.roundTripUs = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sentAt).count());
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
    return outcome;
}

} // namespace platform
