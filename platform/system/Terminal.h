#pragma once

#include <optional>
#include <string>

namespace platform {

// The standard streams of a program run from a shell, as far as a command-line tool needs them.
enum class StandardStream { Input = 0, Output = 1, Error = 2 };

// Whether the stream is a terminal (a progress bar is drawn only there).
bool isTerminal(StandardStream stream);
// The width of the terminal behind the stream in columns; nothing when it is no terminal.
std::optional<int> terminalColumns(StandardStream stream);

// Asks for a secret on the controlling terminal with echo off and reads one line (without its line
// end). Nothing when there is no terminal to ask on or reading fails. The prompt goes to the
// terminal, never to standard output, so that data piped from the program stays clean.
std::optional<std::string> readSecretFromTerminal(const std::string& prompt);

} // namespace platform
