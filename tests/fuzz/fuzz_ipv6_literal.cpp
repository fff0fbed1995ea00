// Host text as the user types it, read as an IPv6 literal: whatever it is read as must be written
// in RFC 5952 form, read back to the same address and zone, and written the same again.
#include "FuzzInput.h"

#include "device/shell/net/HostAddress.h"

#include <cctype>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    const std::optional<HostAddress> address = parseIPv6Literal(text);
    if (!address)
        return 0;
    fuzz::require(address->isIPv6(), "a literal is an IPv6 address");
    const std::string formatted = formatIPv6(address->ipv6Bytes());
    for (const char c : formatted)
        fuzz::require(std::isxdigit(static_cast<unsigned char>(c)) ? !std::isupper(static_cast<unsigned char>(c))
                                                                   : c == ':' || c == '.',
                      "the short form is lower-case hex, colons and a dotted tail");
    fuzz::require(formatted.find("::") == formatted.rfind("::"), "the short form has at most one ::");

    const std::optional<HostAddress> again = parseIPv6Literal(address->text());
    fuzz::require(again.has_value(), "the text of a literal reads again");
    fuzz::require(again->ipv6Bytes() == address->ipv6Bytes() && again->zone() == address->zone(),
                  "the text of a literal reads back to the same address and zone");
    fuzz::require(again->text() == address->text(), "the text of a literal is written the same again");
    return 0;
}
