#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The few pieces of BER that SNMP messages (versions 1, 2c and 3) are made of. Every read is checked against
// the end of the bytes it was given: a datagram that is cut short or lies about a length yields
// nothing instead of a read past its end.
namespace snmp {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kTagInteger = 0x02;
inline constexpr std::uint8_t kTagOctetString = 0x04;
inline constexpr std::uint8_t kTagNull = 0x05;
inline constexpr std::uint8_t kTagObjectId = 0x06;
inline constexpr std::uint8_t kTagSequence = 0x30;
inline constexpr std::uint8_t kTagIpAddress = 0x40;
inline constexpr std::uint8_t kTagCounter32 = 0x41;
inline constexpr std::uint8_t kTagGauge32 = 0x42;
inline constexpr std::uint8_t kTagTimeTicks = 0x43;
inline constexpr std::uint8_t kTagOpaque = 0x44;
inline constexpr std::uint8_t kTagCounter64 = 0x46;
inline constexpr std::uint8_t kTagUnsigned32 = 0x47;
inline constexpr std::uint8_t kTagGetRequest = 0xA0;
inline constexpr std::uint8_t kTagGetNextRequest = 0xA1;
inline constexpr std::uint8_t kTagGetResponse = 0xA2;
inline constexpr std::uint8_t kTagGetBulkRequest = 0xA5;
inline constexpr std::uint8_t kTagReport = 0xA8;
// Version 2's exceptions: a binding's value when the agent has no value to give.
inline constexpr std::uint8_t kTagNoSuchObject = 0x80;
inline constexpr std::uint8_t kTagNoSuchInstance = 0x81;
inline constexpr std::uint8_t kTagEndOfMibView = 0x82;

inline bool isException(std::uint8_t tag)
{
    return tag == kTagNoSuchObject || tag == kTagNoSuchInstance || tag == kTagEndOfMibView;
}

struct BerElement {
    std::uint8_t tag = 0;
    Bytes content;
};

// Reads the elements that follow each other in a range of bytes.
class BerReader {
public:
    explicit BerReader(Bytes bytes) : rest_(bytes) {}

    // The next element, or nothing when the bytes have ended or the element does not fit in
    // what is left (after a failure the reader stays where it was).
    std::optional<BerElement> next();
    // The next element if it carries `tag`.
    std::optional<BerElement> next(std::uint8_t tag);
    // The next element's value if it is an INTEGER of at most 8 bytes.
    std::optional<std::int64_t> nextInteger();
    bool atEnd() const { return rest_.empty(); }

private:
    Bytes rest_;
};

// A signed INTEGER of at most 8 content bytes (SNMP's are 4 at most).
std::optional<std::int64_t> decodeSigned(Bytes content);
// An unsigned number (Counter, Gauge, TimeTicks, Counter64): the content bytes as a big-endian
// magnitude, leading zero bytes allowed; nothing when it needs more than 64 bits or is empty.
std::optional<std::uint64_t> decodeUnsigned(Bytes content);

// Appends a definite length: one byte below 128, else 0x8N and the N bytes of the length.
void appendLength(std::vector<std::uint8_t>& out, std::size_t length);
// Appends tag, length and content.
void appendElement(std::vector<std::uint8_t>& out, std::uint8_t tag, Bytes content);
// Appends an INTEGER in its shortest two's-complement form.
void appendInteger(std::vector<std::uint8_t>& out, std::int64_t value);

} // namespace snmp
