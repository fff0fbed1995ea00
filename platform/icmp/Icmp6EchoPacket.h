#pragma once

#include "platform/icmp/IcmpEchoPacket.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// ICMPv6 echo messages as bytes (RFC 4443), kept apart from the sockets so that the matching
// rules can be tried on crafted messages. Both kinds of ICMPv6 socket hand over the ICMPv6
// message without the IPv6 header, and the kernel fills in the checksum of what they send (it
// covers a pseudo-header with both addresses, which only the kernel knows for certain).
namespace platform {

inline constexpr std::uint8_t kIcmp6DestinationUnreachable = 1;
inline constexpr std::uint8_t kIcmp6TimeExceeded = 3;
inline constexpr std::uint8_t kIcmp6EchoRequest = 128;
inline constexpr std::uint8_t kIcmp6EchoReply = 129;
inline constexpr std::size_t kIpv6HeaderSize = 40;

// An echo request: type 128, code 0, checksum 0 (the kernel's), identifier and sequence sent
// big-endian, then `data`.
std::vector<std::uint8_t> buildEcho6Request(std::uint16_t identifier, std::uint16_t sequence,
                                            std::span<const std::uint8_t> data);

// An ICMPv6 message as a raw socket hands it over, from `source`. A reply counts when it carries
// our identifier and sequence; a time-exceeded or unreachable message counts when the packet it
// quotes is our request (to `destination`, an echo request with our identifier and sequence
// right behind the IPv6 header). Everything else is NotOurs. `from` is the source.
EchoMatch matchRaw6Message(std::span<const std::uint8_t> message, const Ipv6Address& source,
                           const Ipv6Address& destination, std::uint16_t identifier, std::uint16_t sequence);

// The sequence of the request of ours (`identifier`) that a message as a raw socket hands it over
// answers: a reply's own, or the one of the request an error quotes. Nothing for any other.
std::optional<std::uint16_t> answeredSequence6(std::span<const std::uint8_t> message, std::uint16_t identifier);

// An ICMPv6 message as a datagram ("ping") socket hands it over (the kernel has already picked the
// socket by identifier): a reply counts when it carries our sequence.
EchoMatch matchDatagram6Reply(std::span<const std::uint8_t> message, std::uint16_t sequence);

// An error from the error queue of an ICMPv6 datagram socket: `control` is the control data
// recvmsg handed over with it, `quoted` the request the error quotes (ICMPv6 header first). The
// first IPV6_RECVERR control message decides: an ICMPv6 time-exceeded or unreachable message
// about a request of ours is TimeExceeded or Unreachable from the offender it names (in from);
// errors the host makes up itself are NotOurs.
EchoMatch matchQueued6Error(std::span<const std::uint8_t> control, std::span<const std::uint8_t> quoted,
                            std::uint16_t sequence);

// Fills in the hop limit (as ttl) and traffic class (as tos) of a reply from the control data
// recvmsg handed over with it.
void readReply6Control(std::span<const std::uint8_t> control, EchoMatch& reply);

} // namespace platform
