#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The system's name resolver, standing in for the handheld's socket layer. Addresses are IPv4
// values in network byte order, IPv6 addresses their 16 bytes.

inline constexpr std::uint32_t kInAddrNone = 0xFFFFFFFFu;

// The first IPv4 address the resolver gives for `name` (a host name or a numeric address),
// or nothing when it gives none. The calling thread's interrupt (Interrupt.h), raised before or
// during the lookup, ends it at once with nothing.
std::optional<std::uint32_t> resolveFirstIPv4(const std::string& name);

// The first IPv6 address the resolver gives for `name`, in network order, or nothing when it gives
// none (IPv4 addresses are never turned into mapped ones). Interrupted like resolveFirstIPv4.
std::optional<std::array<std::uint8_t, 16>> resolveFirstIPv6(const std::string& name);

// The address the resolver answers numeric text with, asking no one: the text as inet_aton reads
// it ("192.0.2.1", "127.1", "0x7f.0.0.1"); nothing for any other text.
std::optional<std::uint32_t> numericIPv4(const std::string& text);

// What the resolver answers about a host: its official (canonical) name and every IPv4 address,
// in the resolver's order, then every IPv6 address, in its order.
struct HostEntry {
    std::string officialName;
    std::vector<std::uint32_t> addresses;
    std::vector<std::array<std::uint8_t, 16>> ipv6Addresses;

    bool operator==(const HostEntry&) const = default;
};

// The whole answer for `name`, or nothing when the resolver gives no address of either family.
// The official name is the IPv4 answer's where there is one. An answer without a canonical name
// carries `name` itself. Interrupted like resolveFirstIPv4.
std::optional<HostEntry> resolveHostEntry(const std::string& name);

// True when inet_aton reads `text` as an IPv4 address ("192.0.2.5", "127.1", "0x7f.0.0.1", also
// "255.255.255.255"): text the resolver answers with itself rather than by a lookup.
bool isNumericIPv4(const std::string& text);

// Dotted text to an address, as inet_addr does it (also "127.1", "0x7f.0.0.1"); kInAddrNone when
// the text is not an address, which makes "255.255.255.255" indistinguishable from an error.
std::uint32_t inetAddr(const std::string& dotted);

// The host name registered for the address, or nothing when there is none (a bare numeric
// answer does not count as a name). The calling thread's interrupt, raised before or during the
// lookup, ends it at once with nothing.
std::optional<std::string> nameOfAddress(std::uint32_t addressNetworkOrder);

// The same for an IPv6 address (an ip6.arpa name or the hosts file).
std::optional<std::string> nameOfIPv6Address(const std::array<std::uint8_t, 16>& address);

// "a.b.c.d", as inet_ntoa gives it.
std::string formatDotted(std::uint32_t addressNetworkOrder);

} // namespace platform
