/*
 * Builds the command texts the client sends and picks the needed values out of server replies.
 * Outgoing lines are checked for bytes that would split a command before they are escaped and
 * ended. The reply parsers work on untrusted text, so they bound each number before converting it
 * and return nothing for a form they do not accept.
 */
#include "device/sessions/ftp/FtpCommands.h"

#include <algorithm>
#include <charconv>
#include <vector>

bool isSafeFtpArgument(std::string_view argument)
{
    // The explicit length of 3 keeps the NUL in the set; built from the bare literal, the view
    // would stop before it.
    return argument.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<std::string> ftpCommandLine(std::string_view command)
{
    // One line end is removed before the check, which would otherwise reject it, and is put back
    // below. A second CR LF stays inside and makes the command fail.
    if (command.ends_with("\r\n"))
        command.remove_suffix(2);
    if (!isSafeFtpArgument(command))
        return std::nullopt;
    std::string line;
    line.reserve(command.size() + 2);
    for (const char byte : command) {
        line += byte;
        if (byte == '\xff')
            line += byte;
    }
    line += "\r\n";
    return line;
}

std::string ftpPortCommand(std::string_view dottedLocalAddress, int port)
{
    std::string address(dottedLocalAddress);
    std::replace(address.begin(), address.end(), '.', ',');
    return "PORT " + address + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
}

std::string ftpEprtCommand(std::string_view ipv6LocalAddress, int port)
{
    return "EPRT |2|" + std::string(ipv6LocalAddress) + "|" + std::to_string(port) + "|";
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
    // For 257 "/pub" the quotes stand at 4 and 9, so four characters from position 5 are returned.
    const std::size_t close = reply.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(reply.substr(open + 1, close - open - 1));
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<std::uint16_t> portFrom(unsigned value)
{
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<std::uint16_t> ftpEpsvPort(std::string_view reply)
{
    const std::size_t open = reply.find('(');
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = reply.find(')', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string_view inside = reply.substr(open + 1, close - open - 1);
    // "|||6446|": the delimiter is the first character; the port stands between its third and
    // fourth appearance, and nothing may follow the fourth.
    if (inside.size() < 5)
        return std::nullopt;
    const char delimiter = inside[0];
    if (isDigit(delimiter) || inside[1] != delimiter || inside[2] != delimiter || inside.back() != delimiter)
        return std::nullopt;
    // For "|||6446|" the size is 8, so the 4 characters from index 3 are taken.
    const std::string_view digits = inside.substr(3, inside.size() - 4);
    // At most five digits keeps the value within 99999, which cannot overflow; portFrom() then
    // rejects what exceeds 65535. A further delimiter among the digits fails here as well.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), isDigit))
        return std::nullopt;
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return portFrom(value);
}

std::optional<std::uint16_t> ftpPasvPort(std::string_view reply)
{
    // Past the code: the first run of digits and commas that holds six numbers.
    std::size_t at = reply.size() > 4 ? 4 : reply.size();
    while (at < reply.size()) {
        if (!isDigit(reply[at])) {
            ++at;
            continue;
        }
        std::vector<unsigned> numbers;
        std::size_t end = at;
        for (;;) {
            std::size_t digitsEnd = end;
            // Reading stops after four digits, which is enough to recognise a number above 255 and
            // keeps the conversion from overflowing.
            while (digitsEnd < reply.size() && isDigit(reply[digitsEnd]) && digitsEnd - end < 4)
                ++digitsEnd;
            unsigned value = 0;
            std::from_chars(reply.data() + end, reply.data() + digitsEnd, value);
            numbers.push_back(value);
            end = digitsEnd;
            if (numbers.size() == 6 || end + 1 >= reply.size() || reply[end] != ',' || !isDigit(reply[end + 1]))
                break;
            ++end;
        }
        if (numbers.size() == 6 && (end >= reply.size() || !isDigit(reply[end]))) {
            // A run of six with a number above 255 ends the search with nothing; later text is not
            // tried. Otherwise 19 and 137 give 19 * 256 + 137 = 5001.
            if (std::all_of(numbers.begin(), numbers.end(), [](unsigned n) { return n <= 255; }))
                return portFrom(numbers[4] * 256 + numbers[5]);
            return std::nullopt;
        }
        // A shorter run is skipped: in "227 2 ok (127,0,0,1,19,137)" the lone 2 is passed over. At
        // least one digit was consumed, so the loop advances.
        at = end;
    }
    return std::nullopt;
}
