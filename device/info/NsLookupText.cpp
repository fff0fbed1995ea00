/*
 * Tries a forward lookup for text that is not a numeric address, and gives the reverse form for
 * the rest, including names without an answer. The resolver sees the narrowed text, while the
 * result lines repeat the text as entered.
 */
#include "device/info/NsLookupText.h"

#include <array>

namespace {

// The output buffer the reverse case hands to ReverseLookup.
constexpr std::size_t kReverseNameCapacity = 255;

} // namespace

std::string forwardLookupText(const platform::HostEntry& answer, const std::string& enteredText)
{
    std::string addresses;
    for (const std::uint32_t address : answer.addresses)
        addresses += platform::formatDotted(address) + "  ";
    for (const auto& address : answer.ipv6Addresses)
        addresses += formatIPv6(address) + "  ";
    return "Name: " + answer.officialName + "\nAddresses: " + addresses + "\nAliases: " + enteredText;
}

std::string reverseLookupText(const std::string& enteredText, const std::string& name)
{
    return "Address: " + enteredText + "\nName: " + name;
}

std::string nsLookupText(const std::string& enteredText, const HostResolver& resolver)
{
    const std::string narrow = narrowedHostText(enteredText);
    // An IPv6 address, like a dotted one, is looked up in reverse (under ip6.arpa).
    if (!platform::isNumericIPv4(narrow) && !parseIPv6Literal(narrow)) {
        if (const auto answer = resolver.hostEntry(narrow))
            return forwardLookupText(*answer, enteredText);
    }
    // The array starts zeroed, so the name reads as an empty string if ReverseLookup writes
    // nothing.
    std::array<char, kReverseNameCapacity> name{};
    ReverseLookup(narrow.c_str(), name.data(), name.size(), resolver);
    return reverseLookupText(enteredText, name.data());
}
