/*
 * Words the Telnet connection state and turns a typed host into an address. The lookup goes from
 * literals to names, and from IPv4 to IPv6.
 */
#include "device/sessions/TelnetTexts.h"

#include "device/shell/net/HostResolution.h"
#include "platform/Resolver.h"

#include <cctype>
#include <climits>

std::string telnetStatusText(int state, const std::string& host, int port)
{
    switch (state) {
    case kTelnetConnecting: return host + ":" + std::to_string(port) + " connecting...";
    case kTelnetConnected: return host + ":" + std::to_string(port) + " connected";
    default: return "disconnected";
    }
}

std::optional<std::uint32_t> telnetTargetAddress(const std::string& host, const HostResolver& resolver)
{
    const std::uint32_t dotted = platform::inetAddr(host);
    if (dotted != platform::kInAddrNone)
        return dotted;
    // The resolver is asked only when the text is not a dotted address.
    return resolver.firstIPv4(host);
}

std::optional<HostAddress> telnetTargetHostAddress(const std::string& host, const HostResolver& resolver)
{
    if (const auto literal = parseIPv6Literal(host)) {
        if (const auto mapped = mappedIPv4(literal->ipv6Bytes()))
            return HostAddress::ipv4(*mapped);
        return literal;
    }
    if (const auto address = telnetTargetAddress(host, resolver))
        return HostAddress::ipv4(*address);
    // IPv6 comes last, so a name that has both kinds of address is reached over IPv4.
    if (const auto address = resolver.firstIPv6(host))
        return HostAddress::ipv6(*address);
    return std::nullopt;
}
