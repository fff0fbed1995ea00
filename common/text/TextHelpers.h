#pragma once

#include <cstddef>
#include <string_view>

// Small text helpers over the standard library, shared by the readers of system files, result
// files and the setup's INI files. Each trim says which characters it takes away.
namespace texts {

// What the C library's isspace counts as white space in the "C" locale.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr bool isWhiteSpace(char c)
{
    return kWhiteSpace.find(c) != std::string_view::npos;
}

// Space and every control character below it (tab, line ends, NUL, ...).
constexpr bool isSpaceOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Without white space at either end.
constexpr std::string_view trimWhiteSpace(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// Without spaces and control characters at either end.
constexpr std::string_view trimSpaceAndControls(std::string_view text)
{
    while (!text.empty() && isSpaceOrControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpaceOrControl(text.back()))
        text.remove_suffix(1);
    return text;
}

// Without the CR and LF characters at its end; everything else stays.
constexpr std::string_view trimLineEnd(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace texts
