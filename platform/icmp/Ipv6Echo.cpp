// The IPv6 side of the ICMP echo sockets. Both kinds of ICMPv6 socket hand over the message
// without the IPv6 header; the hop limit and traffic class of replies come as control data.
#include "platform/icmp/IcmpEchoFamily.h"

#include "platform/icmp/Icmp6EchoPacket.h"
#include "platform/icmp/IcmpEchoFilter.h"
#include "platform/base/SocketAddress6.h"

#include <netinet/icmp6.h>

#include <cstring>

namespace platform {

namespace {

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

template <>
bool Ipv6Echo::prepare(int fd, IcmpSocketKind kind, std::uint16_t identifier)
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

template <>
bool Ipv6Echo::applyOptions(int fd, const IcmpProbe& probe)
{
    // Every option each time, back to the default where the probe asks for nothing.
    const int hopLimit = probe.ttl == 0 ? -1 : probe.ttl;
    const int pmtu = (probe.flags & kDontFragment) ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_DONT;
    return setIntOption(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, hopLimit) == 0
        && setIntOption(fd, IPPROTO_IPV6, IPV6_TCLASS, probe.tos) == 0
        && setIntOption(fd, IPPROTO_IPV6, IPV6_MTU_DISCOVER, pmtu) == 0;
}

template <>
sockaddr_storage Ipv6Echo::target(const IcmpProbe& probe)
{
    // The kernel fills in the checksum of what either kind sends: it covers a pseudo-header with
    // both addresses, which only the kernel knows for certain.
    sockaddr_storage storage{};
    const sockaddr_in6 target = ipv6SocketAddress(probe.destination.bytes(), probe.scopeId);
    std::memcpy(&storage, &target, sizeof target);
    return storage;
}

template <>
EchoMatch Ipv6Echo::matchRaw(const ReceivedIcmp& received, const IcmpAddress& destination, std::uint16_t identifier,
                             std::uint16_t sequence)
{
    EchoMatch match = matchRaw6Message(received.bytes, sourceOf(received), destination.bytes(), identifier, sequence);
    readReply6Control(received.controlBytes(), match);
    return match;
}

template <>
EchoMatch Ipv6Echo::matchDatagramReply(const ReceivedIcmp& received, std::uint16_t sequence)
{
    EchoMatch match = matchDatagram6Reply(received.bytes, sequence);
    readReply6Control(received.controlBytes(), match);
    match.from = sourceOf(received);
    return match;
}

template <>
EchoMatch Ipv6Echo::matchQueuedError(const ReceivedIcmp& received, std::uint16_t sequence)
{
    return matchQueued6Error(received.controlBytes(), received.bytes, sequence);
}

} // namespace platform
