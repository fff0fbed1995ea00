#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The texts of the FTP control connection that the client makes itself.

// The command as it goes on the wire: every byte 0xFF doubled, as the control connection's Telnet
// rules ask (RFC 959, RFC 2640), so that a name holding 0xFF cannot send a Telnet command (IP, DM,
// ...) inside the command; then CR LF, unless it already ends with it. Nothing when the command
// holds a CR, an LF or a NUL anywhere else: such a byte inside a name would end the command early
// and make the rest a command of its own.
std::optional<std::string> ftpCommandLine(std::string_view command);

// Whether a name or path may be the argument of a command: no CR, LF or NUL.
bool isSafeFtpArgument(std::string_view argument);

// The PORT command for a listener at the dotted local address and port: "PORT 192,168,1,5,4,1"
// for 192.168.1.5 and 1025.
std::string ftpPortCommand(std::string_view dottedLocalAddress, int port);
// "EPRT |2|<address>|<port>|" (RFC 2428) for an IPv6 local address in its text form.
std::string ftpEprtCommand(std::string_view ipv6LocalAddress, int port);

// "TYPE A" or "TYPE I" for the transfer type letter.
std::string ftpTypeCommand(char transferType);

// The path of a PWD reply: the text between its first double quote and the next one; empty
// when there is none or it is not closed.
std::string ftpQuotedPath(std::string_view reply);

// The port of an EPSV reply, "229 Entering Extended Passive Mode (|||6446|)": the number between
// the third and fourth of four equal delimiters inside the parentheses. Nothing when the reply
// names none (or port 0).
std::optional<std::uint16_t> ftpEpsvPort(std::string_view reply);

// The port of a PASV reply, "227 Entering Passive Mode (192,0,2,10,4,1)": the last two of six
// comma-separated numbers (4 * 256 + 1). The address the reply names is not returned: the client
// connects to the server it already talks to, so that no reply can send it to a third host.
std::optional<std::uint16_t> ftpPasvPort(std::string_view reply);
