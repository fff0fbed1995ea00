#include "device/sessions/FtpListing.h"

#include <algorithm>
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

std::optional<FtpListingRow> parseLine(std::string_view line)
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
    return row;
}

} // namespace

std::vector<FtpListingRow> parseFtpListing(std::string_view listing)
{
    std::vector<FtpListingRow> rows;
    for (std::size_t end = listing.find("\r\n"); end != std::string_view::npos; end = listing.find("\r\n")) {
        if (std::optional<FtpListingRow> row = parseLine(listing.substr(0, end)))
            rows.push_back(std::move(*row));
        listing.remove_prefix(end + 2);
    }
    return rows;
}
