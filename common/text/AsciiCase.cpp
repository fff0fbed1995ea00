#include "common/text/AsciiCase.h"

#include <algorithm>

char asciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int asciiHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char upper = asciiUpper(c);
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

std::string asciiUpper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return asciiUpper(c); });
    return upper;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiUpper(x) == asciiUpper(y); });
}

bool lessIgnoringCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(asciiUpper(x)) < static_cast<unsigned char>(asciiUpper(y));
    });
}

std::size_t findIgnoringCase(std::string_view text, std::string_view pattern, std::size_t from)
{
    if (from > text.size())
        return std::string_view::npos;
    auto sameLetter = [](char x, char y) { return asciiUpper(x) == asciiUpper(y); };
    auto match = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), pattern.begin(),
                             pattern.end(), sameLetter);
    if (match == text.end() && !pattern.empty())
        return std::string_view::npos;
    return static_cast<std::size_t>(match - text.begin());
}

std::string replaceIgnoringCase(std::string text, std::string_view pattern, std::string_view replacement)
{
    if (pattern.empty())
        return text;
    std::size_t at = findIgnoringCase(text, pattern);
    while (at != std::string_view::npos) {
        text.replace(at, pattern.size(), replacement);
        at = findIgnoringCase(text, pattern, at + replacement.size());
    }
    return text;
}
