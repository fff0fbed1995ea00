#pragma once

#include "platform/IcmpEchoSocket.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the window program and the ICMP helper say to each other over the helper's standard
// input and output. Every request carries an identifier that its answer repeats, so that echoes
// of many threads may be in flight at once. Numbers are little-endian; addresses keep network
// byte order.
//
// Request: a 24-byte header, then the IP option bytes, then the echo data.
//   0 version (2)   2 reserved, 0 (2)   4 identifier, not 0 (4)   8 destination (4)
//  12 timeout ms (4)  16 TTL  17 TOS  18 flags  19 option size   20 data size (2)  22 reserved, 0 (2)
// Answer: a 24-byte header, then the echoed data.
//   0 version (2)   2 kind   3 ICMP code   4 identifier (4)   8 from (4)   12 round trip us (4)
//  16 TTL  17 TOS   18 data size (2)   20 Winsock error (4, signed)
// The helper's first answer, identifier 0, says whether it can send echoes at all.
namespace platform::icmp_helper {

inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;

inline constexpr std::uint32_t kMaxTimeoutMs = 60'000;
inline constexpr std::size_t kMaxOptionBytes = 40;
// An IPv4 datagram holds at most 65535 bytes: its 20-byte header, the options, the 8-byte ICMP
// header and the data.
inline constexpr std::size_t kMaxPacketBytes = 65'535 - 20 - 8;
// The three flag bits of the IP header; only "don't fragment" has an effect here.
inline constexpr std::uint8_t kKnownFlags = 0x07;

// Why a request was refused. A refused request sends nothing.
enum class Refusal : std::uint8_t {
    WrongVersion,    // the header cannot be read: the helper ends after saying so
    ReservedNotZero,
    NoIdentifier,
    NoDestination,   // 0.0.0.0 names no host
    TimeoutOutOfRange,
    UnknownFlags,
    OptionsTooLong,
    OptionNotAllowed, // only no-operation, end, record route and timestamp may be asked for
    DataTooLong,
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
};

// Reads a request header. A refusal other than WrongVersion still gives the payload length
// (through *header), so that the reader can pass over the payload and stay in step.
std::optional<Refusal> readRequestHeader(std::span<const std::uint8_t, kHeaderSize> bytes, RequestHeader& header);
// Checks the payload of an accepted header and moves it into header.probe.
std::optional<Refusal> takeRequestPayload(std::span<const std::uint8_t> payload, RequestHeader& header);

std::vector<std::uint8_t> encodeRequest(std::uint32_t identifier, const IcmpProbe& probe);

struct AnswerHeader {
    std::uint8_t kind = 0;
    std::uint32_t identifier = 0;
    std::size_t dataBytes = 0;
    IcmpOutcome outcome; // without its data
};

std::vector<std::uint8_t> encodeAnswer(std::uint32_t identifier, const IcmpOutcome& outcome);
std::vector<std::uint8_t> encodeRefusal(std::uint32_t identifier, Refusal refusal);
// The first answer: ready, or failed with the Winsock-style reason no echo can be sent.
std::vector<std::uint8_t> encodeGreeting(int error);
// False when the header is not one a helper of this version writes.
bool readAnswerHeader(std::span<const std::uint8_t, kHeaderSize> bytes, AnswerHeader& header);

} // namespace platform::icmp_helper
