#pragma once

#include <string_view>

// A text read as a signed number the way the handheld's C library reads one (atoi): leading
// blanks, an optional sign and the leading digits; anything else (or nothing) gives 0. Values
// beyond the range of int are clamped instead of overflowing.
int leadingInt(std::string_view text);
