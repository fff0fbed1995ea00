#include "device/icmp/ProbeTargets.h"

#include <climits>
#include <cstdio>

int packetSizeOfEntry(int position)
{
    switch (position) {
    case 1:
        return 128;
    case 2:
        return 256;
    case 3:
        return 512;
    default:
        return 64;
    }
}

const std::vector<std::string>& packetSizeEntries()
{
    static const std::vector<std::string> entries = {"  64k", " 128k", " 256k", " 512k"};
    return entries;
}

bool traceSendsHop(int hop, int maxHops, std::uint32_t destination, std::uint32_t lastReply)
{
    if (destination == 0 || hop > maxHops)
        return false;
    return hop == 1 || lastReply != destination;
}

bool traceSendsHop(int hop, int maxHops, const std::optional<HostAddress>& destination, const HostAddress& lastReply)
{
    if (!destination || hop > maxHops)
        return false;
    return hop == 1 || lastReply != *destination;
}

std::string countText(int stepIndex)
{
    return std::to_string(stepIndex + 1);
}

std::string hardwareAddressText(const std::string& hardwareAddress)
{
    return hardwareAddress.empty() ? std::string("---") : hardwareAddress;
}

std::string paddedRoundTripText(std::uint32_t roundTripMs)
{
    char text[32];
    std::snprintf(text, sizeof text, "%2ld", static_cast<long>(roundTripMs));
    return text;
}

std::string plainRoundTripText(std::uint32_t roundTripMs)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(roundTripMs));
    return text;
}

std::string traceHostText(const std::string& dotted, const std::string& lookupBuffer)
{
    if (lookupBuffer.empty())
        return dotted;
    return lookupBuffer + " [" + dotted + "]";
}

std::vector<std::string> traceRowTexts(int hop, const std::string& echoResult, std::uint32_t roundTripMs,
                                       const std::string& hostText)
{
    if (echoResult == "down")
        return {std::to_string(hop), "*", "Host Unreachable"};
    return {std::to_string(hop), paddedRoundTripText(roundTripMs), hostText};
}

std::string traceRowHost(const std::string& hostColumn)
{
    const std::size_t blank = hostColumn.find(' ', 1);
    return blank == std::string::npos ? hostColumn : hostColumn.substr(0, blank);
}
