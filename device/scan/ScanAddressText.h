#pragma once

#include <array>
#include <optional>
#include <string_view>

// The start and end fields of the network port scan. A text that begins with a digit is an
// address: three times the text before the next "." is one part (empty when there is no "."
// left), the rest is the fourth; each part is read as a leading decimal number, empty being 0.
// So "10.1" gives 10.0.0.1 and "192.0.2.7.9" gives 192.0.2.7.
bool beginsWithDigit(std::string_view text);
std::array<int, 4> splitAddressOctets(std::string_view text);
// The start field names an address only when it is four dotted decimal octets ("010.1.1.1" is
// 10.1.1.1); anything else ("1und1.de", "10.0.0") is a host name, scanned as one host.
std::optional<std::array<int, 4>> dottedQuad(std::string_view text);
// Every octet within 0 to 255.
bool octetsInRange(const std::array<int, 4>& octets);
