#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The 16 bytes of an IPv6 address, in network order.
using Ipv6Bytes = std::array<std::uint8_t, 16>;

// The address of a host of either family, as a tool holds its target. IPv4 is the 32-bit value
// in network byte order every IPv4 path already uses; IPv6 is its 16 bytes and, for a scoped
// (link-local) address, the zone the user typed after '%' ("eth0", or an interface number),
// which only the platform can turn into an interface.
class HostAddress {
public:
    enum class Family { IPv4, IPv6 };

    static HostAddress ipv4(std::uint32_t networkOrder);
    static HostAddress ipv6(const Ipv6Bytes& bytes, std::string zone = {});

    Family family() const { return family_; }
    bool isIPv4() const { return family_ == Family::IPv4; }
    bool isIPv6() const { return family_ == Family::IPv6; }
    // Only for an IPv4 address.
    std::uint32_t ipv4Value() const { return ipv4_; }
    // Only for an IPv6 address.
    const Ipv6Bytes& ipv6Bytes() const { return ipv6_; }
    const std::string& zone() const { return zone_; }

    // Dotted text for IPv4; for IPv6 the RFC 5952 text followed by "%zone" when there is a zone.
    std::string text() const;

    bool operator==(const HostAddress&) const = default;

private:
    Family family_ = Family::IPv4;
    std::uint32_t ipv4_ = 0;
    Ipv6Bytes ipv6_{};
    std::string zone_;
};

// An IPv6 address typed as text: the RFC 4291 forms (full, compressed with "::", a dotted IPv4
// tail), optionally inside brackets, optionally followed by '%' and a zone (inside the brackets
// when there are any). Nothing for any other text, a host name or dotted IPv4 text included.
std::optional<HostAddress> parseIPv6Literal(std::string_view text);

// The IPv4 address an IPv4-mapped IPv6 address (::ffff:a.b.c.d) stands for, in network order.
std::optional<std::uint32_t> mappedIPv4(const Ipv6Bytes& bytes);

// The RFC 5952 text: lower-case hex without leading zeros, the longest run of two or more zero
// groups (the first of equal runs) shortened to "::", an IPv4-mapped address with a dotted tail.
std::string formatIPv6(const Ipv6Bytes& bytes);
