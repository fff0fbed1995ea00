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

OctetSweep::OctetSweep(const std::array<int, 4>& first, const std::array<int, 4>& last)
{
    for (std::size_t i = 0; i < 4; ++i) {
        first_[i] = first[i];
        last_[i] = last[i];
        current_[i] = first[i];
        if (first_[i] > last_[i])
            done_ = true;
    }
}

std::optional<std::array<int, 4>> OctetSweep::next()
{
    if (done_)
        return std::nullopt;
    if (started_) {
        // Like nested loops: the innermost octet that still has room moves on, the ones inside
        // it start again at their first values.
        int position = 3;
        while (position >= 0 && current_[static_cast<std::size_t>(position)] >= last_[static_cast<std::size_t>(position)])
            --position;
        if (position < 0) {
            done_ = true;
            return std::nullopt;
        }
        ++current_[static_cast<std::size_t>(position)];
        for (std::size_t inner = static_cast<std::size_t>(position) + 1; inner < 4; ++inner)
            current_[inner] = first_[inner];
    }
    started_ = true;
    std::array<int, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i)
        octets[i] = static_cast<int>(current_[i]);
    return octets;
}

std::string dottedOctets(const std::array<int, 4>& octets)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

int progressAfterStep(int position, int step, int minimum, int maximum)
{
    const int advanced = position + step;
    return advanced > maximum ? minimum : advanced;
}

bool traceSendsHop(int hop, int maxHops, std::uint32_t destination, std::uint32_t lastReply)
{
    if (destination == 0 || hop > maxHops)
        return false;
    return hop == 1 || lastReply != destination;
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
