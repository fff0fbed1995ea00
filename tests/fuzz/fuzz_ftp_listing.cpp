// A server's LIST text as the remote list reads it. Lines are read one by one, so text after the
// last LF adds nothing; every row has a name and a size of one field; a Unix row has a date of 11
// or 12 characters that starts with a month, its date and name (a link's up to its arrow) end the
// line it came from, and a row written back into a listing line reads back the same; an MS-DOS
// row's line starts with its date and ends with its name.
#include "FuzzInput.h"

#include "device/sessions/ftp/FtpListing.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool startsWithMonth(std::string_view date)
{
    return std::any_of(kMonths.begin(), kMonths.end(), [date](std::string_view month) {
        return date.starts_with(month) && date.size() > month.size() && (date[3] == ' ' || date[3] == '\t');
    });
}

// What separates the date from the name in `line`, checking that both end it.
char separatorIn(std::string_view line, const FtpListingRow& row)
{
    const std::size_t tail = row.date.size() + 1 + row.name.size();
    fuzz::require(line.size() >= tail && line.ends_with(row.name) &&
                      line.substr(line.size() - tail, row.date.size()) == row.date,
                  "date, one character and name end the line");
    return line[line.size() - row.name.size() - 1];
}

void checkRow(std::string_view line, const FtpListingRow& row)
{
    fuzz::require(!row.name.empty(), "a row has a name");
    fuzz::require(row.size.find_first_of(" \t") == std::string::npos, "a size is one field");
    if (!startsWithMonth(row.date)) {
        fuzz::require(!row.isLink, "an MS-DOS row is no link");
        fuzz::require(line.find(row.date) != std::string_view::npos && line.ends_with(row.name),
                      "an MS-DOS row's date is in its line and its name ends it");
        fuzz::require(row.isDirectory == row.size.empty(), "an MS-DOS folder has no size");
        return;
    }
    if (row.isLink) {
        fuzz::require(line.starts_with('l') && row.name.find(" -> ") == std::string::npos,
                      "a link's line starts with l and its name holds no arrow");
        return;
    }
    fuzz::require(row.date.size() == 11 || row.date.size() == 12, "a date has 11 or 12 characters");
    fuzz::require(startsWithMonth(row.date), "a date starts with a month and a blank");
    fuzz::require(row.size.find_first_of(" \t") == std::string::npos, "a size is one field");
    fuzz::require(row.isDirectory == line.starts_with('d'), "a directory's line starts with d");

    // With a space after the date the text from the month on is the same in the line written back,
    // and nothing before it there looks like a date.
    if (separatorIn(line, row) != ' ' || row.size.empty())
        return;
    const std::string rewritten = (row.isDirectory ? "drwxr-xr-x 2 owner group " : "-rw-r--r-- 1 owner group ") +
                                  row.size + " " + row.date + " " + row.name + "\r\n";
    fuzz::require(parseFtpListing(rewritten) == std::vector<FtpListingRow>{row}, "a row written back reads the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view listing = fuzz::asText(data, size);
    const std::vector<FtpListingRow> rows = parseFtpListing(listing);

    std::vector<FtpListingRow> lineByLine;
    std::string_view rest = listing;
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // The line end given back is CR LF, so the one CR the parser drops is this one.
        const std::vector<FtpListingRow> lineRows = parseFtpListing(std::string(line) + "\r\n");
        fuzz::require(lineRows.size() <= 1, "a line gives at most one row");
        for (const FtpListingRow& row : lineRows)
            checkRow(line, row);
        lineByLine.insert(lineByLine.end(), lineRows.begin(), lineRows.end());
    }
    fuzz::require(parseFtpListing(rest).empty(), "text without LF is no line");
    fuzz::require(rows == lineByLine, "a listing reads as its lines one by one");
    return 0;
}
