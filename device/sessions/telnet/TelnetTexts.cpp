/*
 * Builds the status line's text and turns a host text into an address, trying the dotted form
 * before asking the resolver.
 */
#include "device/sessions/telnet/TelnetTexts.h"

#include "device/shell/net/HostResolution.h"
#include "platform/net/Resolver.h"

#include <cctype>
#include <climits>

std::string telnetStatusText(int state, const std::string& host, int port)
{
    switch (state) {
    case kTelnetConnecting: return host + ":" + std::to_string(port) + " connecting...";
    case kTelnetConnected: return host + ":" + std::to_string(port) + " connected";
    // Covers the disconnected state and also any value outside the enum.
    default: return "disconnected";
    }
}

std::optional<std::uint32_t> telnetTargetAddress(const std::string& host, const HostResolver& resolver)
{
    const std::uint32_t dotted = platform::inetAddr(host);
    if (dotted != platform::kInAddrNone)
        return dotted;
    return resolver.firstIPv4(host);
}

std::optional<HostAddress> telnetTargetHostAddress(const std::string& host, const HostResolver& resolver)
{
    // The IPv4 lookup is passed in as a function that holds the resolver by reference, so it must
    // not be used after the resolver is gone.
    return hostAddressOf(
        host, [&resolver](const std::string& text) { return telnetTargetAddress(text, resolver); }, resolver);
}
