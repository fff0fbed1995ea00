#pragma once

#include "platform/icmp/Icmp6EchoPacket.h"
#include "platform/icmp/IcmpEcho.h"
#include "platform/icmp/IcmpEchoPacket.h"
#include "platform/icmp/IcmpSocketSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// What an ICMP echo socket of one family does its own way: its socket options, its messages and
// its socket addresses. IcmpEchoSocket<Ipv4Echo> and IcmpEchoSocket<Ipv6Echo> are the sockets;
// all else they share. Each family defines these in a file of its own (Ipv4Echo.cpp,
// Ipv6Echo.cpp), from its packet codec.
template <IcmpFamily Family>
struct IcmpEchoFamily {
    static constexpr IcmpFamily kFamily = Family;
    static constexpr int kDomain = Family == IcmpFamily::Ipv4 ? AF_INET : AF_INET6;
    static constexpr int kProtocol = Family == IcmpFamily::Ipv4 ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
    // The code of "host unreachable" (RFC 792) or "address unreachable" (RFC 4443), for a send
    // that finds no route to the host.
    static constexpr std::uint8_t kHostUnreachableCode = Family == IcmpFamily::Ipv4 ? 1 : 3;
    static constexpr socklen_t kAddressLength = Family == IcmpFamily::Ipv4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);

    // The family's echo request, and the sequence of ours a message a raw socket hands over
    // answers: straight from its packet codec.
    static constexpr auto request = Family == IcmpFamily::Ipv4 ? &buildEchoRequest : &buildEcho6Request;
    static constexpr auto answeredSequence =
        Family == IcmpFamily::Ipv4 ? &platform::answeredSequence : &platform::answeredSequence6;

    // What a socket of `kind` needs before its first echo; false with errno set when it failed.
    static bool prepare(int fd, IcmpSocketKind kind, std::uint16_t identifier);
    // Sets the probe's TTL (hop limit), TOS (traffic class), fragmenting and, for IPv4, option
    // bytes; false with errno set when it failed.
    static bool applyOptions(int fd, const IcmpProbe& probe);
    // Where the probe goes, kAddressLength bytes of it.
    static sockaddr_storage target(const IcmpProbe& probe);

    // What a message of each way in means for the request (identifier, sequence) that waits.
    static EchoMatch matchRaw(const ReceivedIcmp& received, const IcmpAddress& destination, std::uint16_t identifier,
                              std::uint16_t sequence);
    static EchoMatch matchDatagramReply(const ReceivedIcmp& received, std::uint16_t sequence);
    static EchoMatch matchQueuedError(const ReceivedIcmp& received, std::uint16_t sequence);
};

using Ipv4Echo = IcmpEchoFamily<IcmpFamily::Ipv4>;
using Ipv6Echo = IcmpEchoFamily<IcmpFamily::Ipv6>;

// Each family's own ways are specialisations defined in its own file (Ipv4Echo.cpp, Ipv6Echo.cpp);
// declared here for both, so that every use sees them rather than the unspecialised members.
#define SONDEL_ICMP_ECHO_FAMILY_OWN_WAYS(Family)                                                            \
    template <>                                                                                          \
    bool Family::prepare(int fd, IcmpSocketKind kind, std::uint16_t identifier);                         \
    template <>                                                                                          \
    bool Family::applyOptions(int fd, const IcmpProbe& probe);                                           \
    template <>                                                                                          \
    sockaddr_storage Family::target(const IcmpProbe& probe);                                             \
    template <>                                                                                          \
    EchoMatch Family::matchRaw(const ReceivedIcmp& received, const IcmpAddress& destination,             \
                               std::uint16_t identifier, std::uint16_t sequence);                        \
    template <>                                                                                          \
    EchoMatch Family::matchDatagramReply(const ReceivedIcmp& received, std::uint16_t sequence);          \
    template <>                                                                                          \
    EchoMatch Family::matchQueuedError(const ReceivedIcmp& received, std::uint16_t sequence);
SONDEL_ICMP_ECHO_FAMILY_OWN_WAYS(Ipv4Echo)
SONDEL_ICMP_ECHO_FAMILY_OWN_WAYS(Ipv6Echo)
#undef SONDEL_ICMP_ECHO_FAMILY_OWN_WAYS

} // namespace platform
