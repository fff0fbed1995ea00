#include "device/sessions/TelnetTexts.h"

#include "device/shell/HostResolution.h"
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

int leadingDecimalNumber(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Saturates instead of overflowing on a long run of digits.
        if (value <= INT_MAX)
            value = value * 10 + (text[at] - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<std::uint32_t> telnetTargetAddress(const std::string& host, const HostResolver& resolver)
{
    const std::uint32_t dotted = platform::inetAddr(host);
    if (dotted != platform::kInAddrNone)
        return dotted;
    return resolver.firstIPv4(host);
}
