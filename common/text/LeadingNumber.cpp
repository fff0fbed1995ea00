#include "common/text/LeadingNumber.h"

#include "common/text/TextHelpers.h"

#include <climits>
#include <cstdint>

int leadingInt(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && texts::isWhiteSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    std::int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Past the range of int the value only matters as "too big", so stop growing it there.
        if (value <= std::int64_t{INT_MAX} + 1)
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
