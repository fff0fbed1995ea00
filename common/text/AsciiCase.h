#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Section names, key names, language names and placeholders match without regard to case.
// Only ASCII letters fold: the texts are 8-bit, and the locale must not change what a name means.

char asciiUpper(char c);
// The value of an ASCII hexadecimal digit of either case; -1 for any other character.
int asciiHexDigit(char c);
std::string asciiUpper(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool lessIgnoringCase(std::string_view a, std::string_view b);

// Position of the first match of `pattern` at or after `from`, or std::string_view::npos.
std::size_t findIgnoringCase(std::string_view text, std::string_view pattern, std::size_t from = 0);

// Replaces every match of `pattern` with `replacement`, left to right. The search goes on after
// the inserted text, so a replacement that contains the pattern is inserted once and left alone.
std::string replaceIgnoringCase(std::string text, std::string_view pattern, std::string_view replacement);
