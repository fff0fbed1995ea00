#include "device/shell/net/HostResolution.h"

#include "platform/net/Resolver.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace {

std::atomic<const HostResolver*> installed{nullptr};

// Host names are handed on in a buffer of 256 bytes, terminator included.
constexpr std::size_t kMaxHostTextBytes = 255;

// Writes as much of `text` as fits, always terminated when there is any room at all.
void writeCut(std::string_view text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return;
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// 1 with the name in the buffer, or 0 with the reason there is none.
int writeName(const std::optional<std::string>& name, char* buffer, std::size_t capacity)
{
    if (!name) {
        writeCut("", buffer, capacity);
        return 0;
    }
    if (buffer == nullptr || name->size() + 1 > capacity) {
        writeCut("buffer too small", buffer, capacity);
        return 0;
    }
    writeCut(*name, buffer, capacity);
    return 1;
}

} // namespace

// Cuts at a character boundary, as a narrowing conversion that runs out of room would: a UTF-8
// sequence is kept whole or not at all.
std::string narrowedHostText(const std::string& text)
{
    if (text.size() <= kMaxHostTextBytes)
        return text;
    std::size_t length = kMaxHostTextBytes;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

std::string probedHostText(const std::string& text)
{
    const std::size_t blank = text.find_first_of(" \t\n\r\f\v");
    if (blank == std::string::npos)
        return text;
    // inet_addr reads an address up to the first white space and ignores the rest; the resolver
    // knows no name with a blank in it.
    const std::string head = text.substr(0, blank);
    return platform::isNumericIPv4(head) ? head : text;
}

std::optional<platform::HostEntry> HostResolver::hostEntry(const std::string& name) const
{
    const auto first = firstIPv4(name);
    if (!first)
        return std::nullopt;
    return platform::HostEntry{name, {*first}, {}};
}

std::optional<platform::HostEntry> SystemHostResolver::hostEntry(const std::string& name) const
{
    return platform::resolveHostEntry(name);
}

std::optional<Ipv6Bytes> HostResolver::firstIPv6(const std::string&) const
{
    return std::nullopt;
}

std::optional<Ipv6Bytes> SystemHostResolver::firstIPv6(const std::string& name) const
{
    return platform::resolveFirstIPv6(name);
}

std::optional<std::uint32_t> SystemHostResolver::firstIPv4(const std::string& name) const
{
    return platform::resolveFirstIPv4(name);
}

std::optional<std::string> HostResolver::nameOfIPv6(const Ipv6Bytes&) const
{
    return std::nullopt;
}

std::optional<std::string> SystemHostResolver::nameOfIPv6(const Ipv6Bytes& address) const
{
    return platform::nameOfIPv6Address(address);
}

std::optional<std::string> SystemHostResolver::nameOf(std::uint32_t address) const
{
    return platform::nameOfAddress(address);
}

const HostResolver& hostResolver()
{
    static const SystemHostResolver system;
    const HostResolver* resolver = installed.load();
    return resolver ? *resolver : system;
}

void setHostResolver(const HostResolver* resolver)
{
    installed.store(resolver);
}

std::uint32_t resolveHost(const std::string& hostText, const HostResolver& resolver)
{
    const std::string narrow = narrowedHostText(hostText);
    const auto answer = resolver.firstIPv4(narrow);
    // The answer goes through dotted text too, so an all-ones answer is as invalid as bad text.
    const std::string dotted = answer ? platform::formatDotted(*answer) : narrow;
    return platform::inetAddr(dotted);
}

std::uint32_t resolveHost(const std::string& hostText)
{
    return resolveHost(hostText, hostResolver());
}

std::optional<HostAddress> hostAddressOf(const std::string& hostText,
                                         const std::function<std::optional<std::uint32_t>(const std::string&)>& ipv4Of,
                                         const HostResolver& resolver)
{
    if (const auto literal = parseIPv6Literal(hostText)) {
        if (const auto mapped = mappedIPv4(literal->ipv6Bytes()))
            return HostAddress::ipv4(*mapped);
        return literal;
    }
    if (const auto address = ipv4Of(hostText))
        return HostAddress::ipv4(*address);
    if (const auto v6 = resolver.firstIPv6(hostText))
        return HostAddress::ipv6(*v6);
    return std::nullopt;
}

std::optional<HostAddress> resolveHostAddress(const std::string& hostText, const HostResolver& resolver)
{
    const auto resolved = [&resolver](const std::string& text) -> std::optional<std::uint32_t> {
        const std::uint32_t address = resolveHost(text, resolver);
        return address != kInvalidAddress ? std::optional(address) : std::nullopt;
    };
    return hostAddressOf(narrowedHostText(hostText), resolved, resolver);
}

std::optional<HostAddress> resolveHostAddress(const std::string& hostText)
{
    return resolveHostAddress(hostText, hostResolver());
}

int ReverseLookup(const char* dottedAddress, char* buffer, std::size_t capacity, const HostResolver& resolver)
{
    const std::optional<HostAddress> ipv6 = dottedAddress ? parseIPv6Literal(dottedAddress) : std::nullopt;
    if (ipv6 && ipv6->zone().empty()) {
        if (ipv6->ipv6Bytes() == Ipv6Bytes{}) {
            writeCut("unable to resolve", buffer, capacity);
            return 0;
        }
        return writeName(resolver.nameOfIPv6(ipv6->ipv6Bytes()), buffer, capacity);
    }
    const std::uint32_t address = dottedAddress ? platform::inetAddr(dottedAddress) : kInvalidAddress;
    if (address == kInvalidAddress || address == 0) {
        writeCut("unable to resolve", buffer, capacity);
        return 0;
    }
    return writeName(resolver.nameOf(address), buffer, capacity);
}

int ReverseLookup(const char* dottedAddress, char* buffer, std::size_t capacity)
{
    return ReverseLookup(dottedAddress, buffer, capacity, hostResolver());
}
