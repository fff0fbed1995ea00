#pragma once

#include <string>
#include <string_view>

// The texts of the FTP control connection that the client makes itself.

// The command as it goes on the wire: CR LF appended unless it already ends with it.
std::string ftpCommandLine(std::string_view command);

// The PORT command for a listener at the dotted local address and port: "PORT 192,168,1,5,4,1"
// for 192.168.1.5 and 1025.
std::string ftpPortCommand(std::string_view dottedLocalAddress, int port);

// "TYPE A" or "TYPE I" for the transfer type letter.
std::string ftpTypeCommand(char transferType);

// The path of a PWD reply: the text between its first double quote and the next one; empty
// when there is none or it is not closed.
std::string ftpQuotedPath(std::string_view reply);
