#include "platform/icmp/IcmpEchoSocket.h"

#include "platform/icmp/IcmpEchoFilter.h"
#include "platform/icmp/IcmpEchoPacket.h"
#include "platform/icmp/IcmpSocketSupport.h"
#include "platform/base/PollDeadline.h"

#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

namespace platform {

namespace {

sockaddr_in socketAddress(std::uint32_t address)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    return target;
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

// The sender of a message the socket handed over.
std::uint32_t sourceOf(const ReceivedIcmp& received)
{
    sockaddr_in source{};
    std::memcpy(&source, &received.source, sizeof source);
    return source.sin_addr.s_addr;
}

} // namespace

std::unique_ptr<IcmpEchoSocket> IcmpEchoSocket::open(IcmpSocketChoice choice, int* error)
{
    const auto opened = openIcmpSocket(AF_INET, IPPROTO_ICMP, choice, prepareSocket, error);
    if (!opened)
        return nullptr;
    return std::unique_ptr<IcmpEchoSocket>(new IcmpEchoSocket(opened->fd, opened->kind, opened->identifier));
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

bool IcmpEchoSocket::readRawPacket(std::uint32_t destination, std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp packet;
    if (!receiveIcmp(fd_, 0, packet))
        return false;
    return settleAnswer(matchRawPacket(packet.bytes, destination, identifier_, sequence), outcome);
}

bool IcmpEchoSocket::readQueuedError(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp packet;
    // A raw socket learns of errors by reading them as packets; its error queue stays empty.
    if (kind_ == IcmpSocketKind::Raw || !receiveIcmp(fd_, MSG_ERRQUEUE, packet)) {
        clearPendingError(fd_);
        return false;
    }
    return settleAnswer(matchQueuedError(packet.controlBytes(), packet.bytes, sequence), outcome);
}

bool IcmpEchoSocket::readDatagramReply(std::uint16_t sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp packet;
    if (!receiveIcmp(fd_, 0, packet))
        return false;
    EchoMatch match = matchDatagramReply(packet.bytes, sequence);
    readReplyControl(packet.controlBytes(), match);
    // The kernel has taken the IP header away; the source comes with the packet instead.
    match.from = sourceOf(packet);
    return settleAnswer(std::move(match), outcome);
}

bool IcmpEchoSocket::sendRequest(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    // The kernel puts the identifier of a datagram socket in itself.
    const auto request = buildEchoRequest(kind_ == IcmpSocketKind::Raw ? identifier_ : 0, sequence, probe.data);
    const sockaddr_in target = socketAddress(probe.destination);
    return sendIcmp(fd_, request, reinterpret_cast<const sockaddr*>(&target), sizeof target, 1, outcome);
}

WaitResult IcmpEchoSocket::awaitAnswer(std::uint32_t destination, std::uint16_t sequence, Clock::time_point deadline,
                                       IcmpOutcome& outcome)
{
    return awaitIcmpAnswer(
        fd_, deadline, [&] { return readQueuedError(sequence, outcome); },
        [&] {
            return kind_ == IcmpSocketKind::Raw ? readRawPacket(destination, sequence, outcome)
                                                : readDatagramReply(sequence, outcome);
        });
}

bool IcmpEchoSocket::send(const IcmpProbe& probe, std::uint16_t sequence, IcmpOutcome& outcome)
{
    return applyOptions(probe, outcome) && sendRequest(probe, sequence, outcome);
}

bool IcmpEchoSocket::nextAnswer(const std::function<std::optional<std::uint32_t>(std::uint16_t)>& destinationOf,
                                std::uint16_t& sequence, IcmpOutcome& outcome)
{
    ReceivedIcmp packet;
    while (receiveIcmp(fd_, 0, packet)) {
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
