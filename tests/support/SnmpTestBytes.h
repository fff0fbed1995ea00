#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Byte strings for the SNMP codec tests, written the way a capture shows them.
namespace snmp_test {

using ByteVector = std::vector<std::uint8_t>;

// "30 29 02 01" to bytes; blanks are ignored.
inline ByteVector hex(std::string_view text)
{
    ByteVector bytes;
    std::istringstream in{std::string(text)};
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

inline ByteVector text(std::string_view characters)
{
    return ByteVector(characters.begin(), characters.end());
}

inline ByteVector concat(std::initializer_list<ByteVector> parts)
{
    ByteVector all;
    for (const ByteVector& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Tag, a short-form length and the content: how the tests write well-formed answers by hand.
inline ByteVector tlv(std::uint8_t tag, const ByteVector& content)
{
    ByteVector element{tag, static_cast<std::uint8_t>(content.size())};
    element.insert(element.end(), content.begin(), content.end());
    return element;
}

// A GetResponse as an agent sends it: version 0, the community, a four-byte request-id, the
// error fields and one binding.
inline ByteVector response(const ByteVector& community, const ByteVector& requestId, std::uint8_t errorStatus,
                           const ByteVector& objectIdContent, std::uint8_t valueTag, const ByteVector& value)
{
    const ByteVector binding = tlv(0x30, concat({tlv(0x06, objectIdContent), tlv(valueTag, value)}));
    const ByteVector pdu = concat({tlv(0x02, requestId), tlv(0x02, {errorStatus}), tlv(0x02, {0x00}), tlv(0x30, binding)});
    return tlv(0x30, concat({tlv(0x02, {0x00}), tlv(0x04, community), tlv(0xA2, pdu)}));
}

} // namespace snmp_test
