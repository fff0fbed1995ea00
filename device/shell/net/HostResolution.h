#pragma once

#include "device/shell/net/HostAddress.h"
#include "platform/net/Resolver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The resolver every tool asks, as an interface so that tests can answer without DNS.
// IPv4 addresses are values in network byte order, IPv6 addresses their 16 bytes.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    // The first IPv4 address of a host name (or of a numeric address), or nothing.
    virtual std::optional<std::uint32_t> firstIPv4(const std::string& name) const = 0;
    // The first IPv6 address of a host name, or nothing. A resolver that knows only IPv4 knows none.
    virtual std::optional<Ipv6Bytes> firstIPv6(const std::string& name) const;
    // The host name of an address, or nothing.
    virtual std::optional<std::string> nameOf(std::uint32_t address) const = 0;
    // The host name of an IPv6 address, or nothing. A resolver that knows only IPv4 knows none.
    virtual std::optional<std::string> nameOfIPv6(const Ipv6Bytes& address) const;
    // The official name and every address of a host, or nothing. A resolver that knows only
    // first addresses answers with that one address under the asked name.
    virtual std::optional<platform::HostEntry> hostEntry(const std::string& name) const;
};

// The system's resolver.
class SystemHostResolver final : public HostResolver {
public:
    std::optional<std::uint32_t> firstIPv4(const std::string& name) const override;
    std::optional<Ipv6Bytes> firstIPv6(const std::string& name) const override;
    std::optional<std::string> nameOf(std::uint32_t address) const override;
    std::optional<std::string> nameOfIPv6(const Ipv6Bytes& address) const override;
    std::optional<platform::HostEntry> hostEntry(const std::string& name) const override;
};

// The resolver in use: the system's, unless something else is installed.
const HostResolver& hostResolver();
// Installs `resolver` (the caller keeps ownership); nullptr restores the system's.
void setHostResolver(const HostResolver* resolver);

// No address: what inet_addr answers for text that names none.
inline constexpr std::uint32_t kInvalidAddress = platform::kInAddrNone;

// The host text as the resolver gets it: at most 255 bytes, cut where a character begins.
std::string narrowedHostText(const std::string& text);

// The host text as far as it names what is probed: dotted text that the address reader ends at
// a blank ("192.0.2.1 x" is read as 192.0.2.1) is cut there, so that a row shows the address it
// probed and no blank that would split it in its file; any other text as it stands.
std::string probedHostText(const std::string& text);

// Host text (a name or dotted text) to an IPv4 address, the same way in every tool: the
// resolver first, the text itself as dotted text second. kInvalidAddress when neither works.
std::uint32_t resolveHost(const std::string& hostText, const HostResolver& resolver);
std::uint32_t resolveHost(const std::string& hostText);

// Host text to an address of either family, the same way in every tool that speaks IPv6:
// - an IPv6 literal (parseIPv6Literal: brackets and a zone allowed) is that address, asking no one; an
//   IPv4-mapped literal is the IPv4 address it maps;
// - otherwise the IPv4 address resolveHost gives, when it gives one;
// - otherwise the resolver's first IPv6 address of the name.
// Nothing when none of these gives an address.
std::optional<HostAddress> resolveHostAddress(const std::string& hostText, const HostResolver& resolver);
std::optional<HostAddress> resolveHostAddress(const std::string& hostText);

// The same order for a tool whose IPv4 rule is its own: an IPv6 literal as it stands (an
// IPv4-mapped one as its IPv4 address), else what `ipv4Of` gives for the text, else the
// resolver's first IPv6 address of the name.
std::optional<HostAddress> hostAddressOf(const std::string& hostText,
                                         const std::function<std::optional<std::uint32_t>(const std::string&)>& ipv4Of,
                                         const HostResolver& resolver);

// Dotted text to host name into `buffer` (never more than `capacity` bytes, terminator
// included). 1 when the buffer holds the name; 0 when it holds a reason ("unable to resolve",
// "buffer too small", cut to fit) or, when the resolver knows no name, an empty text. IPv6 text
// (an RFC 4291 form without zone) is looked up the same way; "::" is as unable as 0.0.0.0.
int ReverseLookup(const char* dottedAddress, char* buffer, std::size_t capacity, const HostResolver& resolver);
int ReverseLookup(const char* dottedAddress, char* buffer, std::size_t capacity);
