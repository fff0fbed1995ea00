#pragma once

#include "platform/icmp/IcmpEcho.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// ICMP echo messages as bytes: the request that goes out and the answers that come back. Kept
// apart from the sockets so that the matching rules can be tried on crafted packets.
namespace platform {

inline constexpr std::uint8_t kIcmpEchoReply = 0;
inline constexpr std::uint8_t kIcmpDestinationUnreachable = 3;
inline constexpr std::uint8_t kIcmpEchoRequest = 8;
inline constexpr std::uint8_t kIcmpTimeExceeded = 11;
inline constexpr std::size_t kIcmpHeaderSize = 8;

// A 16-bit field of a header, sent big-endian.
inline std::uint16_t readBigEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The Internet checksum (ones' complement of the ones' complement sum of 16-bit words).
std::uint16_t internetChecksum(std::span<const std::uint8_t> bytes);

// An echo request: header with identifier and sequence (both sent big-endian), checksum filled
// in, then `data`.
std::vector<std::uint8_t> buildEchoRequest(std::uint16_t identifier, std::uint16_t sequence,
                                           std::span<const std::uint8_t> data);

// What an incoming packet means for the echo request (identifier, sequence) that waits.
struct EchoMatch {
    enum class Kind { NotOurs, Reply, TimeExceeded, Unreachable } kind = Kind::NotOurs;
    IcmpAddress from;       // source address of the answering packet
    std::uint8_t code = 0;  // ICMP code
    std::uint8_t ttl = 0;
    std::uint8_t tos = 0;
    std::vector<std::uint8_t> data; // echoed data of a reply
};

// An IPv4 packet as a raw ICMP socket hands it over (IP header first). A reply counts when it
// carries our identifier and sequence; an error counts when the request it quotes is ours
// (same destination, identifier and sequence). Everything else, including other programs' echo
// traffic and answers to our earlier requests, is NotOurs.
EchoMatch matchRawPacket(std::span<const std::uint8_t> packet, std::uint32_t destination, std::uint16_t identifier,
                         std::uint16_t sequence);

// The sequence of the request of ours (`identifier`) that a packet as a raw ICMP socket hands
// it over answers: a reply's own, or the one of the request an error quotes. Nothing for any
// other packet. What the packet means is then matchRawPacket's to say.
std::optional<std::uint16_t> answeredSequence(std::span<const std::uint8_t> packet, std::uint16_t identifier);

// An ICMP message as a datagram ("ping") socket hands it over (ICMP header first, the kernel has
// already picked the socket by identifier): a reply counts when it carries our sequence.
EchoMatch matchDatagramReply(std::span<const std::uint8_t> message, std::uint16_t sequence);

// The request an error quotes, as the error queue of a datagram socket hands it over (ICMP header
// first): ours when it is an echo request with our sequence.
bool quotesOurRequest(std::span<const std::uint8_t> quoted, std::uint16_t sequence);

// An error from the error queue of a datagram socket: `control` is the control data recvmsg
// handed over with it, `quoted` the request the error quotes (ICMP header first). The first
// IP_RECVERR control message decides: an ICMP time-exceeded or unreachable message about a
// request of ours is TimeExceeded or Unreachable from the offender it names; errors the host
// makes up itself, and control messages too short to name an offender, are NotOurs.
EchoMatch matchQueuedError(std::span<const std::uint8_t> control, std::span<const std::uint8_t> quoted,
                           std::uint16_t sequence);

// One control message of a recvmsg call: its level, type and data.
struct ControlMessage {
    int level = 0;
    int type = 0;
    std::span<const std::uint8_t> data;
};

// The control messages of a recvmsg call as they lie in its buffer: header, data, padding to the
// next header. A length that is shorter than a header or overruns the buffer ends the walk.
std::vector<ControlMessage> controlMessages(std::span<const std::uint8_t> control);

// Fills in the TTL and TOS of a reply from the control data recvmsg handed over with it.
void readReplyControl(std::span<const std::uint8_t> control, EchoMatch& reply);

} // namespace platform
