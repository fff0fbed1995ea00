#pragma once

#include <string>
#include <string_view>
#include <vector>

// The setup hands its child one command line, as the desktop system took it. Linux starts a
// program with an argument vector, so the line is split the way the C runtime of that system
// split it for the started program:
//
// - Blanks (space and tab) outside double quotes separate arguments; leading, trailing and
//   repeated blanks make no empty arguments.
// - The program name (the first argument) runs to the first blank outside double quotes. Double
//   quotes in it only group and are dropped; backslashes in it are always literal.
// - In every later argument, double quotes group and are dropped, and a quoted stretch may sit
//   inside a word ("a"b is ab). Inside a quoted stretch, two double quotes give one literal double
//   quote and the stretch goes on. A quote left open runs to the end of the line.
// - Backslashes are literal unless they come right before a double quote: then each pair of
//   them gives one backslash, and an odd one left over makes the double quote literal instead
//   of grouping.
//
// So   prog "a b" c\"d "e\\"   splits into prog, a b, c"d and e\.

namespace platform {

std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine);
// A line of arguments only, each split as the arguments after the program name are.
std::vector<std::string> splitWindowsArguments(std::string_view arguments);

// `argument` enclosed in double quotes so that it splits back whole as a later argument. A text
// with no double quote and no backslash at its end is enclosed as it is; otherwise the
// backslashes before a double quote are doubled and the double quote escaped.
std::string quoteWindowsArgument(std::string_view argument);

// `program` enclosed in double quotes, as the first argument. Backslashes need nothing, but a
// program name cannot carry a double quote of its own: one in `program` ends up splitting it.
std::string quoteWindowsProgramName(std::string_view program);

} // namespace platform
