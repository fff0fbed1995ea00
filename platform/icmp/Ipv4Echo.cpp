// The IPv4 side of the ICMP echo sockets.
#include "platform/icmp/IcmpEchoFamily.h"

#include "platform/icmp/IcmpEchoFilter.h"

#include <linux/icmp.h>
#include <netinet/ip.h>

#include <cstring>

namespace platform {

namespace {

// The sender of a message the socket handed over.
std::uint32_t sourceOf(const ReceivedIcmp& received)
{
    sockaddr_in source{};
    std::memcpy(&source, &received.source, sizeof source);
    return source.sin_addr.s_addr;
}

} // namespace

template <>
bool Ipv4Echo::prepare(int fd, IcmpSocketKind kind, std::uint16_t identifier)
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

template <>
bool Ipv4Echo::applyOptions(int fd, const IcmpProbe& probe)
{
    // The socket outlives one echo, so every option is set each time, back to the default
    // where the probe asks for nothing (a TTL of -1 means the system's default).
    const int ttl = probe.ttl == 0 ? -1 : probe.ttl;
    const int pmtu = (probe.flags & kDontFragment) ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
    return setIntOption(fd, IPPROTO_IP, IP_TTL, ttl) == 0 && setIntOption(fd, IPPROTO_IP, IP_TOS, probe.tos) == 0 &&
           setIntOption(fd, IPPROTO_IP, IP_MTU_DISCOVER, pmtu) == 0 &&
           ::setsockopt(fd, IPPROTO_IP, IP_OPTIONS, probe.options.empty() ? nullptr : probe.options.data(),
                        static_cast<socklen_t>(probe.options.size())) == 0;
}

template <>
sockaddr_storage Ipv4Echo::target(const IcmpProbe& probe)
{
    sockaddr_storage storage{};
    auto& target = reinterpret_cast<sockaddr_in&>(storage);
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = probe.destination.ipv4Value();
    return storage;
}

template <>
EchoMatch Ipv4Echo::matchRaw(const ReceivedIcmp& received, const IcmpAddress& destination, std::uint16_t identifier,
                             std::uint16_t sequence)
{
    return matchRawPacket(received.bytes, destination.ipv4Value(), identifier, sequence);
}

template <>
EchoMatch Ipv4Echo::matchDatagramReply(const ReceivedIcmp& received, std::uint16_t sequence)
{
    EchoMatch match = platform::matchDatagramReply(received.bytes, sequence);
    readReplyControl(received.controlBytes(), match);
    // The kernel has taken the IP header away; the source comes with the packet instead.
    match.from = sourceOf(received);
    return match;
}

template <>
EchoMatch Ipv4Echo::matchQueuedError(const ReceivedIcmp& received, std::uint16_t sequence)
{
    return platform::matchQueuedError(received.controlBytes(), received.bytes, sequence);
}

} // namespace platform
