#pragma once

#include "platform/icmp/IcmpEcho.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the window program and the ICMP helper say to each other over the helper's standard
// input and output. Every request carries an identifier that its answer repeats, so that echoes
// of many threads may be in flight at once. Numbers are little-endian; addresses keep network
// byte order, an IPv4 address in the first 4 bytes of its 16 and the rest 0.
//
// Request: a 40-byte header, then the IP option bytes (IPv4 only), then the echo data.
//   0 version (2)   2 family (4 or 6)   3 reserved, 0   4 identifier, not 0 (4)
//   8 destination (16)   24 scope id (4, of a link-local IPv6 destination; else 0)
//  28 timeout ms (4)   32 TTL or hop limit   33 TOS or traffic class   34 flags   35 option size
//  36 data size (2)   38 reserved, 0 (2)
// Answer: a 40-byte header, then the echoed data.
//   0 version (2)   2 kind   3 ICMP code   4 identifier (4)   8 from (16)   24 round trip us (4)
//  28 TTL   29 TOS   30 data size (2)   32 Winsock error (4, signed)   36 family   37 reserved, 0 (3)
// The helper's first answer, identifier 0, says whether it can send echoes at all.
namespace platform::icmp_helper {

inline constexpr std::uint16_t kVersion = 2;
inline constexpr std::size_t kHeaderSize = 40;

enum class Family : std::uint8_t { Ipv4 = 4, Ipv6 = 6 };

inline constexpr std::uint32_t kMaxTimeoutMs = 60'000;
inline constexpr std::size_t kMaxOptionBytes = 40;
// An IPv4 datagram holds at most 65535 bytes: its 20-byte header, the options, the 8-byte ICMP
// header and the data.
inline constexpr std::size_t kMaxPacketBytes = 65'535 - 20 - 8;
// An IPv6 payload holds at most 65535 bytes: the 8-byte ICMPv6 header and the data.
inline constexpr std::size_t kMaxPacket6Bytes = 65'535 - 8;
// The three flag bits of the IP header; only "don't fragment" has an effect here, and it is the
// only one an IPv6 request may carry.
inline constexpr std::uint8_t kKnownFlags = 0x07;

// Why a request was refused. A refused request sends nothing.
enum class Refusal : std::uint8_t {
    WrongVersion,    // the header cannot be read: the helper ends after saying so
    ReservedNotZero,
    NoIdentifier,
    NoDestination,   // 0.0.0.0 and :: name no host
    TimeoutOutOfRange,
    UnknownFlags,
    OptionsTooLong,
    OptionNotAllowed, // only no-operation, end, record route and timestamp may be asked for, and
                      // none of them over IPv6
    DataTooLong,
    UnknownFamily,
};

// The Winsock-style error the caller sees for a refusal.
int refusalError(Refusal refusal);

// The kinds of an answer: the outcome kinds (IcmpOutcome::Kind, in order), then these two.
inline constexpr std::uint8_t kAnswerRefused = 5;
inline constexpr std::uint8_t kAnswerReady = 6;

struct RequestHeader {
    std::uint32_t identifier = 0;
    std::size_t optionBytes = 0;
    std::size_t dataBytes = 0;
    IcmpProbe probe; // everything but the option and data bytes
    std::size_t payloadBytes() const { return optionBytes + dataBytes; }
    std::uint32_t timeoutMs() const { return probe.timeoutMs; }
    Family family() const { return probe.destination.isIpv6() ? Family::Ipv6 : Family::Ipv4; }
};

// Reads a request header. A refusal other than WrongVersion still gives the payload length
// (through *header), so that the reader can pass over the payload and stay in step.
std::optional<Refusal> readRequestHeader(std::span<const std::uint8_t, kHeaderSize> bytes, RequestHeader& header);
// Checks the payload of an accepted header and moves it into header.probe.
std::optional<Refusal> takeRequestPayload(std::span<const std::uint8_t> payload, RequestHeader& header);

// A request for a probe of either family. What the other family alone has is left out: an IPv6
// echo carries no option bytes and no flag but kDontFragment, an IPv4 one no scope.
std::vector<std::uint8_t> encodeRequest(std::uint32_t identifier, const IcmpProbe& probe);

struct AnswerHeader {
    std::uint8_t kind = 0;
    std::uint32_t identifier = 0;
    std::size_t dataBytes = 0;
    Family family = Family::Ipv4;
    IcmpOutcome outcome; // without its data; `from` of the family
};

// The outcome of an echo of `family`, whose answerer `from` is of that family (or 0).
std::vector<std::uint8_t> encodeAnswer(std::uint32_t identifier, const IcmpOutcome& outcome, Family family);
std::vector<std::uint8_t> encodeRefusal(std::uint32_t identifier, Refusal refusal);
// The first answer: ready, or failed with the Winsock-style reason no echo can be sent.
std::vector<std::uint8_t> encodeGreeting(int error);
// False when the header is not one a helper of this version writes.
bool readAnswerHeader(std::span<const std::uint8_t, kHeaderSize> bytes, AnswerHeader& header);

} // namespace platform::icmp_helper
