#pragma once

#include <array>
#include <string_view>

// The start and end fields of the network port scan. A text that begins with a digit is an
// address: three times the text before the next "." is one part (empty when there is no "."
// left), the rest is the fourth; each part is read as a leading decimal number, empty being 0.
// So "10.1" gives 10.0.0.1 and "192.0.2.7.9" gives 192.0.2.7.
bool beginsWithDigit(std::string_view text);
std::array<int, 4> splitAddressOctets(std::string_view text);
// Every octet within 0 to 255.
bool octetsInRange(const std::array<int, 4>& octets);
