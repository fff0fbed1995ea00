#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The built-in names of TCP ports 0 to 2691, ascending by port (`ServiceNameTable`). Each entry
// is one 8-bit text: a keyword, blanks (spaces, tabs or a mix) and the port in decimal, so that
// the list reads like a services file. A port may have two entries; ports without one have none.
inline constexpr std::size_t kServiceNameEntries = 1798;
extern const std::span<const std::string_view, kServiceNameEntries> ServiceNameTable;
