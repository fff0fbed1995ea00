/*
 * Reads and writes the tag, length and content elements of BER that SNMP messages are built from.
 * BerReader consumes its bytes from the front, and a read that fails leaves its position
 * unchanged. The decode functions turn content bytes into numbers, and the append functions add
 * encoded elements to the end of a byte vector.
 */
#include "device/info/SnmpBer.h"

namespace snmp {

std::optional<BerElement> BerReader::next()
{
    // Tag and the first length byte.
    if (rest_.size() < 2)
        return std::nullopt;
    const std::uint8_t tag = rest_[0];
    // Multi-byte tags never occur in SNMP; taking one for a tag would misread what follows.
    if ((tag & 0x1F) == 0x1F)
        return std::nullopt;
    std::size_t length = rest_[1];
    std::size_t header = 2;
    // The high bit marks the long form: 82 01 00 has two length bytes giving 256, and a header of
    // 4 bytes.
    if (length & 0x80) {
        const std::size_t lengthBytes = length & 0x7F;
        // 0x80 (indefinite) is not allowed in SNMP; more than 4 length bytes cannot fit a datagram.
        if (lengthBytes == 0 || lengthBytes > 4 || rest_.size() < 2 + lengthBytes)
            return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i)
            length = (length << 8) | rest_[2 + i];
        header += lengthBytes;
    }
    // Subtracting from the size avoids a sum of header and length that could wrap where size_t has
    // 32 bits. The checks above ensure that the header itself fits.
    if (length > rest_.size() - header)
        return std::nullopt;
    BerElement element{tag, rest_.subspan(header, length)};
    rest_ = rest_.subspan(header + length);
    return element;
}

std::optional<BerElement> BerReader::next(std::uint8_t tag)
{
    // Reading from a copy keeps the position on a mismatch, so the caller can try another tag on
    // the same element.
    BerReader peek = *this;
    std::optional<BerElement> element = peek.next();
    if (!element || element->tag != tag)
        return std::nullopt;
    *this = peek;
    return element;
}

std::optional<std::int64_t> BerReader::nextInteger()
{
    BerReader peek = *this;
    const std::optional<BerElement> element = peek.next(kTagInteger);
    if (!element)
        return std::nullopt;
    // An integer with no content or more than 8 bytes stays unread, as the position moves only
    // after decoding succeeds.
    const std::optional<std::int64_t> value = decodeSigned(element->content);
    if (value)
        *this = peek;
    return value;
}

// FF 38 starts from all ones and gives -200; 00 C8 starts from 0 and gives 200.
std::optional<std::int64_t> decodeSigned(Bytes content)
{
    if (content.empty() || content.size() > 8)
        return std::nullopt;
    // Sign-extend from the first byte, then shift the rest in.
    std::uint64_t value = (content[0] & 0x80) ? ~std::uint64_t{0} : 0;
    for (const std::uint8_t byte : content)
        value = (value << 8) | byte;
    return static_cast<std::int64_t>(value);
}

std::optional<std::uint64_t> decodeUnsigned(Bytes content)
{
    if (content.empty())
        return std::nullopt;
    std::size_t first = 0;
    // Zeros are skipped before the size check because a 64-bit value with its top bit set takes
    // nine bytes, the first being 00. The last byte is kept, so a lone 00 gives 0.
    while (first + 1 < content.size() && content[first] == 0)
        ++first;
    if (content.size() - first > 8)
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = first; i < content.size(); ++i)
        value = (value << 8) | content[i];
    return value;
}

void appendLength(std::vector<std::uint8_t>& out, std::size_t length)
{
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    // A length of 300 needs two bytes and is written as 82 01 2C, high byte first.
    std::size_t lengthBytes = 0;
    for (std::size_t rest = length; rest != 0; rest >>= 8)
        ++lengthBytes;
    out.push_back(static_cast<std::uint8_t>(0x80 | lengthBytes));
    for (std::size_t i = lengthBytes; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
}

// The content must not lie inside out, since growing the vector can move its bytes.
void appendElement(std::vector<std::uint8_t>& out, std::uint8_t tag, Bytes content)
{
    out.push_back(tag);
    appendLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

void appendInteger(std::vector<std::uint8_t>& out, std::int64_t value)
{
    std::uint8_t bytes[8];
    std::size_t count = 8;
    for (std::size_t i = 0; i < 8; ++i)
        bytes[7 - i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    // For 200 the trimming stops at 00 C8, because C8 alone would read as -56. One byte always
    // remains, so 0 is written as 00.
    std::size_t first = 0;
    // A leading byte may go while the next one still carries the sign.
    while (count - first > 1
           && ((bytes[first] == 0x00 && !(bytes[first + 1] & 0x80)) || (bytes[first] == 0xFF && (bytes[first + 1] & 0x80))))
        ++first;
    appendElement(out, kTagInteger, Bytes(bytes + first, count - first));
}

} // namespace snmp
