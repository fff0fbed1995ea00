/*
 * Converts Object IDs between typed text, arcs and BER content. Typed text is read leniently and
 * gives some list of arcs whatever it holds, whereas decodeObjectId refuses content that is
 * malformed. Encoding and decoding mirror each other in how the first two arcs share one number,
 * so a change to one needs the same change in the other.
 */
#include "device/info/SnmpObjectId.h"

#include <algorithm>
#include <limits>

namespace snmp {

namespace {

constexpr std::uint32_t kLargestArc = std::numeric_limits<std::uint32_t>::max();

// Stops at the first character that is no digit: "12ab" gives 12 and "ab" gives 0.
std::uint32_t leadingNumber(std::string_view piece)
{
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9')
            break;
        // Capping at every digit keeps the product far within 64 bits however long the piece is;
        // 4294967296 becomes 4294967295 and stays there.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), kLargestArc);
    }
    return static_cast<std::uint32_t>(value);
}

void appendBase128(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    // Ten groups of 7 bits hold any 64-bit value. They are collected lowest first and written in
    // reverse: 300 gives 0x2C, 0x02 and goes out as 0x82 0x2C.
    std::uint8_t groups[10];
    std::size_t count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

} // namespace

ObjectId parseEnteredObjectId(std::string_view text)
{
    ObjectId arcs;
    std::size_t start = 0;
    // With `<=`, text ending in a dot gets one more round, whose empty piece is dropped. An empty
    // piece before a dot counts as 0, so "1..2" is 1.0.2.
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.size() - start : dot - start);
        if (dot == std::string_view::npos) {
            if (!piece.empty())
                arcs.push_back(leadingNumber(piece));
            break;
        }
        arcs.push_back(leadingNumber(piece));
        start = dot + 1;
    }
    return arcs;
}

bool isSingleFetch(std::string_view enteredText)
{
    if (enteredText.empty())
        return false;
    const ObjectId arcs = parseEnteredObjectId(enteredText);
    // Judged on the parsed arcs, so "1.1.0." is a single fetch too, and so is text whose last
    // piece has no leading digits.
    return !arcs.empty() && arcs.back() == 0;
}

std::vector<std::uint8_t> encodeObjectId(const ObjectId& arcs)
{
    std::vector<std::uint8_t> content;
    // Widened to 64 bits because 40 * first + second can pass 32. For 1.3 the result is 43, the
    // single byte 0x2B.
    const std::uint64_t first = arcs.size() > 0 ? arcs[0] : 0;
    const std::uint64_t second = arcs.size() > 1 ? arcs[1] : 0;
    appendBase128(content, first * 40 + second);
    for (std::size_t i = 2; i < arcs.size(); ++i)
        appendBase128(content, arcs[i]);
    return content;
}

std::optional<ObjectId> decodeObjectId(Bytes content)
{
    if (content.empty())
        return std::nullopt;
    ObjectId arcs;
    std::uint64_t value = 0;
    bool inside = false;
    bool first = true;
    for (const std::uint8_t byte : content) {
        // The check below bounds `value` after each byte, so this shift cannot push bits out of
        // the 64.
        value = (value << 7) | (byte & 0x7F);
        // The first sub-identifier holds two arcs, so it may reach 2 * 40 + 2^32 - 1.
        if (value > kLargestArc + (first ? 80ull : 0ull))
            return std::nullopt;
        inside = (byte & 0x80) != 0;
        if (inside)
            continue;
        if (first) {
            // Only a first arc of 2 allows a second above 39, so everything from 80 up belongs to
            // it: 43 gives 1.3 and 1079 gives 2.999.
            const std::uint64_t top = value < 40 ? 0 : (value < 80 ? 1 : 2);
            arcs.push_back(static_cast<std::uint32_t>(top));
            arcs.push_back(static_cast<std::uint32_t>(value - top * 40));
            first = false;
        } else {
            arcs.push_back(static_cast<std::uint32_t>(value));
        }
        value = 0;
    }
    if (inside)
        return std::nullopt;
    return arcs;
}

std::string formatDotted(const ObjectId& arcs, std::size_t firstArc)
{
    std::string text;
    // A `firstArc` at or past the end gives empty text.
    for (std::size_t i = firstArc; i < arcs.size(); ++i) {
        if (i > firstArc)
            text.push_back('.');
        text += std::to_string(arcs[i]);
    }
    return text;
}

bool startsWith(const ObjectId& arcs, const ObjectId& prefix)
{
    // The size test must come first, as std::equal would otherwise read past the end of a shorter
    // `arcs`.
    return arcs.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), arcs.begin());
}

} // namespace snmp
