/*
 * Builds the client's control commands and takes the path out of a PWD reply, with plain string
 * work that keeps no state.
 */
#include "device/sessions/FtpCommands.h"

#include <algorithm>

std::string ftpCommandLine(std::string_view command)
{
    std::string line(command);
    if (!line.ends_with("\r\n"))
        line += "\r\n";
    return line;
}

std::string ftpPortCommand(std::string_view dottedLocalAddress, int port)
{
    std::string address(dottedLocalAddress);
    std::replace(address.begin(), address.end(), '.', ',');
    return "PORT " + address + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

std::string ftpTypeCommand(char transferType)
{
    return std::string("TYPE ") + transferType;
}

std::string ftpQuotedPath(std::string_view reply)
{
    const std::size_t open = reply.find('"');
    if (open == std::string_view::npos)
        return {};
    // The search starts one past the opening quote, which would otherwise match itself. For 257
    // "/pub" the quotes are at 4 and 9, so 4 characters are copied from position 5.
    const std::size_t close = reply.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(reply.substr(open + 1, close - open - 1));
}
