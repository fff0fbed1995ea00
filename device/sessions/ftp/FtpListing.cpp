#include "device/sessions/ftp/FtpListing.h"

#include <algorithm>
#include <cstdint>
#include <array>
#include <optional>
#include <utility>

namespace {

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A month at the line's first or second character leaves no room for the entry's type before
// it: such a line is something else.
constexpr std::size_t kEarliestMonth = 2;

// Most servers pad "Jan  5 10:30" to 12 characters; an unpadded "Jan 5 10:30" has its space
// one character earlier.
constexpr std::size_t kShortDate = 11;
constexpr std::size_t kLongDate = 12;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isDigits(std::string_view text, std::size_t least, std::size_t most)
{
    return text.size() >= least && text.size() <= most && std::all_of(text.begin(), text.end(), isDigit);
}

bool isMonth(std::string_view text)
{
    return std::find(kMonths.begin(), kMonths.end(), text) != kMonths.end();
}

bool isDay(std::string_view text)
{
    return isDigits(text, 1, 2);
}

// "10:30" for this year's files, "2003" for older ones.
bool isTimeOrYear(std::string_view text)
{
    if (isDigits(text, 4, 4))
        return true;
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && isDigits(text.substr(0, colon), 1, 2) &&
           isDigits(text.substr(colon + 1), 2, 2);
}

struct Field {
    std::size_t begin; // in the line
    std::string_view text;
};

std::vector<Field> fieldsOf(std::string_view line)
{
    std::vector<Field> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        const std::size_t begin = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        if (at > begin)
            fields.push_back({begin, line.substr(begin, at - begin)});
    }
    return fields;
}

// The index of the month field, or nothing when the line has no date.
std::optional<std::size_t> dateField(const std::vector<Field>& fields)
{
    for (std::size_t i = 0; i + 2 < fields.size(); ++i) {
        if (isMonth(fields[i].text) && isDay(fields[i + 1].text) && isTimeOrYear(fields[i + 2].text))
            return i;
    }
    return std::nullopt;
}

std::optional<FtpListingRow> parseUnixLine(std::string_view line)
{
    const std::vector<Field> fields = fieldsOf(line);
    const std::optional<std::size_t> month = dateField(fields);
    if (!month || fields[*month].begin < kEarliestMonth)
        return std::nullopt;

    const std::string_view fromMonth = line.substr(fields[*month].begin);
    const std::size_t dateLength =
        fromMonth.size() > kShortDate && fromMonth[kShortDate] == ' ' ? kShortDate : kLongDate;
    if (fromMonth.size() <= dateLength + 1)
        return std::nullopt;

    FtpListingRow row;
    row.name = fromMonth.substr(dateLength + 1);
    row.size = *month > 0 ? fields[*month - 1].text : std::string_view();
    row.date = fromMonth.substr(0, dateLength);
    row.isDirectory = line.front() == 'd';
    row.isLink = line.front() == 'l';
    if (row.isLink) {
        const std::size_t arrow = row.name.find(" -> ");
        if (arrow != std::string::npos)
            row.name.erase(arrow);
        if (row.name.empty())
            return std::nullopt;
    }
    return row;
}

bool isNumberPair(std::string_view text, std::size_t at)
{
    return isDigits(text.substr(at, 2), 2, 2);
}

// "01-12-03" or "01-12-2003".
bool isDosDate(std::string_view text)
{
    return (text.size() == 8 || text.size() == 10) && isNumberPair(text, 0) && text[2] == '-'
           && isNumberPair(text, 3) && text[5] == '-' && isDigits(text.substr(6), 2, 4) && text.size() - 6 != 3;
}

// "10:30AM", "10:30PM" or "22:30".
bool isDosTime(std::string_view text)
{
    if (text.ends_with("AM") || text.ends_with("PM"))
        text.remove_suffix(2);
    return text.size() == 5 && isNumberPair(text, 0) && text[2] == ':' && isNumberPair(text, 3);
}

std::optional<FtpListingRow> parseDosLine(std::string_view line)
{
    const std::vector<Field> fields = fieldsOf(line);
    if (fields.size() < 4 || !isDosDate(fields[0].text) || !isDosTime(fields[1].text))
        return std::nullopt;
    FtpListingRow row;
    if (fields[2].text == "<DIR>")
        row.isDirectory = true;
    else if (isDigits(fields[2].text, 1, 20))
        row.size = fields[2].text;
    else
        return std::nullopt;
    row.date = line.substr(fields[0].begin, fields[1].begin + fields[1].text.size() - fields[0].begin);
    row.name = line.substr(fields[3].begin);
    return row;
}

// A Unix line starts with its type and permissions, never with a date: a line that starts with an
// MS-DOS date is read as one, whatever its name holds.
std::optional<FtpListingRow> parseLine(std::string_view line)
{
    if (std::optional<FtpListingRow> row = parseDosLine(line))
        return row;
    return parseUnixLine(line);
}

} // namespace

std::vector<FtpListingRow> parseFtpListing(std::string_view listing)
{
    std::vector<FtpListingRow> rows;
    for (std::size_t end = listing.find('\n'); end != std::string_view::npos; end = listing.find('\n')) {
        std::string_view line = listing.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (std::optional<FtpListingRow> row = parseLine(line))
            rows.push_back(std::move(*row));
        listing.remove_prefix(end + 1);
    }
    return rows;
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            return false;
        }
        if (at + length > bytes.size())
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}
