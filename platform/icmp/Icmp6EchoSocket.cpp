#include "platform/icmp/Icmp6EchoSocket.h"

#include "platform/icmp/IcmpEchoFilter.h"
#include "platform/icmp/IcmpSocketSupport.h"
#include "platform/base/PollDeadline.h"
#include "platform/base/SocketAddress6.h"

#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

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

// The sender of a message the socket handed over.
Ipv6Address sourceOf(const ReceivedIcmp& received)
{
    sockaddr_in6 source{};
    std::memcpy(&source, &received.source, sizeof source);
    Ipv6Address address{};
    std::memcpy(address.data(), &source.sin6_addr, address.size());
    return address;
}

} // namespace

std::unique_ptr<Icmp6EchoSocket> Icmp6EchoSocket::open(IcmpSocketChoice choice, int* error)
{
    const auto opened = openIcmpSocket(AF_INET6, IPPROTO_ICMPV6, choice, prepareSocket, error);
    if (!opened)
        return nullptr;
    return std::unique_ptr<Icmp6EchoSocket>(new Icmp6EchoSocket(opened->fd, opened->kind, opened->identifier));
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

bool Icmp6EchoSocket::readRawMessage(const Ipv6Address& destination, std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    if (!receiveIcmp(fd_, 0, received))
        return false;
    EchoMatch match = matchRaw6Message(received.bytes, sourceOf(received), destination, identifier_, sequence);
    readReply6Control(received.controlBytes(), match);
    return settleAnswer(std::move(match), outcome);
}

bool Icmp6EchoSocket::readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    if (kind_ == IcmpSocketKind::Raw || !receiveIcmp(fd_, MSG_ERRQUEUE, received)) {
        clearPendingError(fd_);
        return false;
    }
    return settleAnswer(matchQueued6Error(received.controlBytes(), received.bytes, sequence), outcome);
}

bool Icmp6EchoSocket::readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    if (!receiveIcmp(fd_, 0, received))
        return false;
    EchoMatch match = matchDatagram6Reply(received.bytes, sequence);
    readReply6Control(received.controlBytes(), match);
    match.from6 = sourceOf(received);
    return settleAnswer(std::move(match), outcome);
}

bool Icmp6EchoSocket::sendRequest(const Icmp6Probe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    // The kernel puts the identifier of a datagram socket in itself, and the checksum of both kinds.
    const auto request = buildEcho6Request(kind_ == IcmpSocketKind::Raw ? identifier_ : 0, sequence, probe.data);
    const sockaddr_in6 target = ipv6SocketAddress(probe.destination, probe.scopeId);
    // As RFC 4443 codes: 0 no route, 3 address unreachable.
    return sendIcmp(fd_, request, reinterpret_cast<const sockaddr*>(&target), sizeof target, 3, outcome);
}

WaitResult Icmp6EchoSocket::awaitAnswer(const Ipv6Address& destination, std::uint16_t sequence,
                                        Clock::time_point deadline, IcmpOutcome& outcome)
{
    return awaitIcmpAnswer(
        fd_, deadline, [&] { return readQueuedError(sequence, outcome); },
        [&] {
            return kind_ == IcmpSocketKind::Raw ? readRawMessage(destination, sequence, outcome)
                                                : readDatagramReply(sequence, outcome);
        });
}

bool Icmp6EchoSocket::send(const Icmp6Probe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    return applyOptions(probe, outcome) && sendRequest(probe, sequence, outcome);
}

bool Icmp6EchoSocket::nextAnswer(const std::function<std::optional<Ipv6Address>(std::uint16_t)>& destinationOf,
                                 std::uint16_t& sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp received;
    while (receiveIcmp(fd_, 0, received)) {
        const auto answered = answeredSequence6(received.bytes, identifier_);
        const auto destination = answered ? destinationOf(*answered) : std::nullopt;
        if (!destination)
            continue;
        EchoMatch match = matchRaw6Message(received.bytes, sourceOf(received), *destination, identifier_, *answered);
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
    discardPending(fd_, kind_);

    const std::uint16_t sequence = nextEchoSequence();
    const auto sentAt = Clock::now();
    if (!sendRequest(probe, sequence, outcome))
        return outcome;
    const auto deadline = sentAt + std::chrono::milliseconds(probe.timeoutMs);
    settleWait(awaitAnswer(probe.destination, sequence, deadline, outcome), sentAt, outcome);
    return outcome;
}

} // namespace platform
