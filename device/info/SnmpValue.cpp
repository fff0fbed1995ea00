#include "device/info/SnmpValue.h"

#include "device/info/SnmpObjectId.h"

#include <algorithm>

namespace snmp {

namespace {

bool isShownAsText(std::uint8_t byte)
{
    return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\r' || byte == '\n';
}

// A row is one line of the list and of its result file: each line break of the text (CR, LF or
// CR LF) shows as one blank, or a saved row would load back as two.
std::string oneLine(Bytes content)
{
    std::string text;
    text.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        const std::uint8_t byte = content[i];
        if (byte == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
            continue; // the LF that follows stands for the pair
        text.push_back(byte == '\r' || byte == '\n' ? ' ' : static_cast<char>(byte));
    }
    return text;
}

std::string octetString(Bytes content)
{
    if (std::all_of(content.begin(), content.end(), isShownAsText))
        return oneLine(content);
    return hexPairs(content);
}

std::string signedNumber(Bytes content)
{
    if (const auto value = decodeSigned(content))
        return std::to_string(*value);
    return hexPairs(content);
}

std::string unsignedNumber(Bytes content)
{
    if (const auto value = decodeUnsigned(content))
        return std::to_string(*value);
    return hexPairs(content);
}

std::string objectId(Bytes content)
{
    if (const auto arcs = decodeObjectId(content))
        return formatDotted(*arcs);
    return hexPairs(content);
}

std::string ipAddress(Bytes content)
{
    if (content.size() != 4)
        return hexPairs(content);
    return std::to_string(content[0]) + '.' + std::to_string(content[1]) + '.' + std::to_string(content[2]) + '.'
        + std::to_string(content[3]);
}

} // namespace

std::string hexPairs(Bytes content)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(content.size() * 3);
    for (const std::uint8_t byte : content) {
        if (!text.empty())
            text.push_back(' ');
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

std::string renderValue(std::uint8_t tag, Bytes content)
{
    switch (tag) {
    case kTagInteger:
        return signedNumber(content);
    case kTagCounter32:
    case kTagGauge32:
    case kTagTimeTicks:
    case kTagCounter64:
    case kTagUnsigned32:
        return unsignedNumber(content);
    case kTagOctetString:
        return octetString(content);
    case kTagObjectId:
        return objectId(content);
    case kTagIpAddress:
        return ipAddress(content);
    case kTagNull:
        return std::string();
    // Version 2's exceptions, in the words net-snmp's tools show them with.
    case kTagNoSuchObject:
        return "No Such Object available on this agent at this OID";
    case kTagNoSuchInstance:
        return "No Such Instance currently exists at this OID";
    case kTagEndOfMibView:
        return "No more variables left in this MIB View (It is past the end of the MIB tree)";
    default:
        return hexPairs(content);
    }
}

} // namespace snmp
