#pragma once

#include <string>
#include <string_view>
#include <vector>

// One entry of the server's directory listing, as the remote list shows it.
struct FtpListingRow {
    std::string name;
    std::string size; // as listed (bytes); empty for an MS-DOS style folder
    std::string date; // as listed: "Jan 12 10:30", "Feb  3  2003", "01-12-03  10:30AM"
    bool isDirectory = false; // first character 'd', or "<DIR>"
    bool isLink = false;      // first character 'l': the name is the link's own, without " -> target"

    bool operator==(const FtpListingRow&) const = default;
};

// Cuts the LIST text into lines at LF, a CR before it dropped (so CR LF and LF alone both end a
// line; text after the last LF is not a line), and reads each line into a row; lines of no known
// form get no row.
//
// Unix style: an entry is found by its date field: a blank-separated month abbreviation ("Jan" ...
// "Dec") followed by a day (1 or 2 digits) and a time (h:mm, hh:mm) or a year (4 digits). The
// leftmost such field counts, so a month inside an owner's or a file's name is passed over. The
// size is the field before the month, of any width. From the month on the text is cut at its 12th
// character when that is a space, else at its 13th: what comes before is the date, what comes
// after is the name, so names keep their blanks. A link's name ends before its " -> ". A line
// whose month starts before its third character, or whose name comes out empty, is no entry.
//
// MS-DOS style: "MM-DD-YY  HH:MMAM  <DIR>  name" or with a size in place of "<DIR>" (the year may
// have four digits, the time may lack AM or PM); the name is the rest of the line after the
// blanks that follow the size, blanks inside it kept.
std::vector<FtpListingRow> parseFtpListing(std::string_view listing);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF): such names are shown as UTF-8, any others one character a byte.
bool isValidUtf8(std::string_view bytes);
