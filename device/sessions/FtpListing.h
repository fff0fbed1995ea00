#pragma once

#include <string>
#include <string_view>
#include <vector>

// One entry of the server's directory listing, as the remote list shows it.
struct FtpListingRow {
    std::string name;
    std::string size; // as listed (bytes)
    std::string date; // 11 or 12 characters: "Jan 12 10:30", "Feb  3  2003"
    bool isDirectory = false; // first character 'd'

    bool operator==(const FtpListingRow&) const = default;
};

// Cuts the LIST text into lines at CR LF (text after the last CR LF is not a line) and reads each
// Unix-style line into a row; lines that are not entries get no row.
//
// An entry is found by its date field: a blank-separated month abbreviation ("Jan" ... "Dec")
// followed by a day (1 or 2 digits) and a time (h:mm, hh:mm) or a year (4 digits). The leftmost
// such field counts, so a month inside an owner's or a file's name is passed over. The size is the
// field before the month. From the month on the text is cut at its 12th character when that is a
// space, else at its 13th: what comes before is the date, what comes after is the name, so names
// keep their blanks and a link keeps its " -> target". A line whose month starts before its third
// character, or whose name comes out empty, is no entry.
std::vector<FtpListingRow> parseFtpListing(std::string_view listing);
