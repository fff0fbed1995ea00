#include "device/shell/net/HostAddress.h"

#include "common/text/AsciiCase.h"
#include "platform/net/Resolver.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kGroups = 8;

// "a.b.c.d" as the tail of an IPv6 text: exactly four decimal octets of one to three digits.
std::optional<std::array<std::uint8_t, 4>> readDottedTail(std::string_view text)
{
    std::array<std::uint8_t, 4> octets{};
    std::size_t position = 0;
    for (int index = 0; index < 4; ++index) {
        if (index > 0) {
            if (position >= text.size() || text[position] != '.')
                return std::nullopt;
            ++position;
        }
        int value = 0;
        int digits = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9' && digits < 4) {
            value = value * 10 + (text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        octets[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
    }
    if (position != text.size())
        return std::nullopt;
    return octets;
}

// The groups of one side of "::" (or of a whole text without it) appended to `groups`: pieces of
// one to four hex digits between single colons; the last piece may be a dotted IPv4 tail when
// `mayEndDotted` (it is the address's last piece), which counts as two groups.
bool readGroups(std::string_view part, bool mayEndDotted, std::vector<std::uint16_t>& groups)
{
    if (part.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = part.find(':', start);
        const std::string_view piece = part.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        const bool last = colon == std::string_view::npos;
        if (piece.empty())
            return false;
        if (last && mayEndDotted && piece.find('.') != std::string_view::npos) {
            const auto octets = readDottedTail(piece);
            if (!octets)
                return false;
            groups.push_back(static_cast<std::uint16_t>((*octets)[0] << 8 | (*octets)[1]));
            groups.push_back(static_cast<std::uint16_t>((*octets)[2] << 8 | (*octets)[3]));
        } else {
            if (piece.size() > 4)
                return false;
            unsigned value = 0;
            for (const char c : piece) {
                const int digit = asciiHexDigit(c);
                if (digit < 0)
                    return false;
                value = value << 4 | static_cast<unsigned>(digit);
            }
            groups.push_back(static_cast<std::uint16_t>(value));
        }
        if (last)
            return true;
        start = colon + 1;
    }
}

std::optional<Ipv6Bytes> readAddress(std::string_view text)
{
    std::vector<std::uint16_t> head;
    std::vector<std::uint16_t> tail;
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!readGroups(text, true, head) || head.size() != kGroups)
            return std::nullopt;
    } else {
        if (text.find("::", gap + 1) != std::string_view::npos)
            return std::nullopt;
        if (!readGroups(text.substr(0, gap), false, head) || !readGroups(text.substr(gap + 2), true, tail))
            return std::nullopt;
        // "::" stands for at least one zero group.
        if (head.size() + tail.size() >= kGroups)
            return std::nullopt;
    }
    std::vector<std::uint16_t> groups = head;
    groups.resize(kGroups - tail.size(), 0);
    groups.insert(groups.end(), tail.begin(), tail.end());
    Ipv6Bytes bytes{};
    for (int index = 0; index < kGroups; ++index) {
        bytes[static_cast<std::size_t>(2 * index)] = static_cast<std::uint8_t>(groups[static_cast<std::size_t>(index)] >> 8);
        bytes[static_cast<std::size_t>(2 * index + 1)] = static_cast<std::uint8_t>(groups[static_cast<std::size_t>(index)] & 0xFF);
    }
    return bytes;
}

bool validZone(std::string_view zone)
{
    if (zone.empty())
        return false;
    for (const char c : zone) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || c == '%' || c == '[' || c == ']' || c == '/')
            return false;
    }
    return true;
}

} // namespace

HostAddress HostAddress::ipv4(std::uint32_t networkOrder)
{
    HostAddress address;
    address.family_ = Family::IPv4;
    address.ipv4_ = networkOrder;
    return address;
}

HostAddress HostAddress::ipv6(const Ipv6Bytes& bytes, std::string zone)
{
    HostAddress address;
    address.family_ = Family::IPv6;
    address.ipv6_ = bytes;
    address.zone_ = std::move(zone);
    return address;
}

std::string HostAddress::text() const
{
    if (isIPv4())
        return platform::formatDotted(ipv4_);
    return zone_.empty() ? formatIPv6(ipv6_) : formatIPv6(ipv6_) + '%' + zone_;
}

std::optional<HostAddress> parseIPv6Literal(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    std::string zone;
    if (const std::size_t percent = text.find('%'); percent != std::string_view::npos) {
        if (!validZone(text.substr(percent + 1)))
            return std::nullopt;
        zone = std::string(text.substr(percent + 1));
        text = text.substr(0, percent);
    }
    const auto bytes = readAddress(text);
    if (!bytes)
        return std::nullopt;
    return HostAddress::ipv6(*bytes, std::move(zone));
}

std::optional<std::uint32_t> mappedIPv4(const Ipv6Bytes& bytes)
{
    for (std::size_t index = 0; index < 10; ++index) {
        if (bytes[index] != 0)
            return std::nullopt;
    }
    if (bytes[10] != 0xFF || bytes[11] != 0xFF)
        return std::nullopt;
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + 12, sizeof value);
    return value;
}

std::string formatIPv6(const Ipv6Bytes& bytes)
{
    if (const auto mapped = mappedIPv4(bytes))
        return "::ffff:" + platform::formatDotted(*mapped);
    std::uint16_t groups[kGroups];
    for (int index = 0; index < kGroups; ++index)
        groups[index] = static_cast<std::uint16_t>(bytes[static_cast<std::size_t>(2 * index)] << 8
                                                   | bytes[static_cast<std::size_t>(2 * index + 1)]);
    // The longest run of zero groups; one lone zero group stays as "0".
    int bestStart = -1;
    int bestLength = 1;
    for (int index = 0; index < kGroups;) {
        if (groups[index] != 0) {
            ++index;
            continue;
        }
        int end = index;
        while (end < kGroups && groups[end] == 0)
            ++end;
        if (end - index > bestLength) {
            bestStart = index;
            bestLength = end - index;
        }
        index = end;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int index = 0; index < kGroups; ++index) {
        if (index == bestStart) {
            text += "::";
            index += bestLength - 1;
            continue;
        }
        if (!text.empty() && text.back() != ':')
            text += ':';
        const unsigned value = groups[index];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (value >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                text += kHex[digit];
                started = true;
            }
        }
    }
    return text;
}
