// The remote list's reading of a server's LIST text: which lines are entries, and the name, size,
// date and kind of each.
#include "device/sessions/ftp/FtpListing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds this by the argument's type when a comparison fails, so it has to stand in the
// type's own namespace, outside the unnamed one below. Without it a failed row would not be shown
// in this readable form.
void PrintTo(const FtpListingRow& row, std::ostream* out)
{
    *out << "{\"" << row.name << "\", \"" << row.size << "\", \"" << row.date << "\", "
         << (row.isDirectory ? "dir" : "file") << (row.isLink ? ", link" : "") << "}";
}

namespace {

using Rows = std::vector<FtpListingRow>;

// Pairs one line with what the parser must make of it. An empty rows means that the line must be
// passed over without an entry.
struct LineCase {
    const char* what;
    // Kept without its end because the test appends one; a line end written here would make two
    // lines of it.
    std::string line; // without its CR LF
    // The fields are name, size, date, isDirectory and isLink. Most cases leave out the last one,
    // which then has to compare as false.
    Rows rows;        // none or one
};

// The Unix cases turn on finding the date: a month name counts only with a day and a time or year
// behind it, which is why an owner called Jan is passed over. The first date found ends the
// search, so "Nov 1 10:00" after it is a name. The field before the date is the size, and a single
// blank after the date is dropped, so a second one belongs to the name. In the ten-character case
// twelve characters are taken, "Feb 3 2003 p", the next one is skipped as the separator, and "b"
// remains.
const LineCase lineCases[] = {
    {"directory dated with a year", "drwxr-xr-x   2 ftp  ftp   512 Feb  3  2003 pub",
     {{"pub", "512", "Feb  3  2003", true}}},
    {"file dated with a time", "-rw-r--r--   1 owner group  1234 Jan 12 10:30 readme.txt",
     {{"readme.txt", "1234", "Jan 12 10:30", false}}},
    {"padded one-digit day", "-rw-r--r--   1 owner group  77 Jan  5 10:30 notes",
     {{"notes", "77", "Jan  5 10:30", false}}},
    {"unpadded one-digit day", "-rw-r--r-- 1 owner group 77 Jan 5 10:30 notes",
     {{"notes", "77", "Jan 5 10:30", false}}},
    {"month in the file name", "-rw-r--r--   1 owner group  4096 Mar  1 09:15 Janitor.txt",
     {{"Janitor.txt", "4096", "Mar  1 09:15", false}}},
    {"file named like a month", "-rw-r--r--   1 owner group  9 Dec 24 18:00 Jan",
     {{"Jan", "9", "Dec 24 18:00", false}}},
    {"owner named like a month", "-rw-r--r--   1 Jan      users   2048 Mar  1 10:00 report.pdf",
     {{"report.pdf", "2048", "Mar  1 10:00", false}}},
    {"owner and group named like months", "drwxr-xr-x   3 May      Jun       512 Oct 31  1999 Nov 1 10:00",
     {{"Nov 1 10:00", "512", "Oct 31  1999", true}}},
    {"name with blanks", "-rw-r--r--   1 owner group  100 Apr 30 23:59 my  file name .txt",
     {{"my  file name .txt", "100", "Apr 30 23:59", false}}},
    {"name starting with a blank", "-rw-r--r--   1 owner group  100 Apr 30 23:59  lead",
     {{" lead", "100", "Apr 30 23:59", false}}},
    {"symbolic link", "lrwxrwxrwx   1 root  root     7 Mar  1 10:00 link -> target",
     {{"link", "7", "Mar  1 10:00", false, true}}},
    {"link with blanks on both sides", "lrwxrwxrwx 1 u g 12 Mar  1 10:00 my link -> some target",
     {{"my link", "12", "Mar  1 10:00", false, true}}},
    {"link to a folder further up", "lrwxrwxrwx 1 u g 5 Jun 30  2021 pub -> ../srv/pub",
     {{"pub", "5", "Jun 30  2021", false, true}}},
    {"an arrow in a plain file's name stays", "-rw-r--r-- 1 u g 5 Mar  1 10:00 a -> b",
     {{"a -> b", "5", "Mar  1 10:00", false}}},
    {"a link that is nothing but its arrow", "lrwxrwxrwx 1 u g 5 Mar  1 10:00  -> b", {}},
    {"size over 4 GiB", "-rw-r--r-- 1 ftp ftp 5368709120 Jan  1  2024 big.iso",
     {{"big.iso", "5368709120", "Jan  1  2024", false}}},
    {"largest 64-bit size", "-rw-r--r-- 1 ftp ftp 18446744073709551615 Jan  1  2024 huge",
     {{"huge", "18446744073709551615", "Jan  1  2024", false}}},
    {"UTF-8 name bytes kept", "-rw-r--r-- 1 u g 3 Jan  1  2024 caf\xc3\xa9 \xc4\x8d.txt",
     {{"caf\xc3\xa9 \xc4\x8d.txt", "3", "Jan  1  2024", false}}},
    {"Latin-1 name bytes kept", "-rw-r--r-- 1 u g 3 Jan  1  2024 caf\xe9.txt",
     {{"caf\xe9.txt", "3", "Jan  1  2024", false}}},
    {"tabs between fields", "-rw-r--r--\t1\towner\tgroup\t5\tJan\t12\t10:30\tx",
     {{"x", "5", "Jan\t12\t10:30", false}}},
    {"month as the line's third character", "d Jan 12 10:30 x", {{"x", "d", "Jan 12 10:30", true}}},
    {"nothing but blanks before the month", "  Jan 12 10:30 x", {{"x", "", "Jan 12 10:30", false}}},
    // The date is cut by position, not by field: an unpadded year date is one character short.
    {"ten-character date", "-rw-r--r-- 1 owner group 5 Feb 3 2003 pub", {{"b", "5", "Feb 3 2003 p", false}}},

    {"total line", "total 12", {}},
    {"empty line", "", {}},
    {"month at the start", "Jan 12 10:30 readme.txt", {}},
    {"month at the second character", " Jan 12 10:30 readme.txt", {}},
    {"month without a day", "-rw-r--r-- 1 owner group 1234 Jan readme.txt", {}},
    {"day of three digits", "-rw-r--r-- 1 owner group 1234 Jan 123 10:30 readme.txt", {}},
    {"neither time nor year", "-rw-r--r-- 1 owner group 1234 Jan 12 103 readme.txt", {}},
    {"time without its minutes", "-rw-r--r-- 1 owner group 1234 Jan 12 10: readme.txt", {}},
    {"month in other case", "-rw-r--r-- 1 owner group 1234 JAN 12 10:30 readme.txt", {}},
    {"month inside a longer field", "-rw-r--r-- 1 owner group 1234 Janu 12 10:30 readme.txt", {}},
    {"date with no name", "-rw-r--r-- 1 owner group 1234 Jan 12 10:30", {}},
    {"date with only a blank after it", "-rw-r--r-- 1 owner group 1234 Jan 12 10:30 ", {}},
    {"an MS-DOS style folder", "01-12-03  10:30AM       <DIR>          pub", {{"pub", "", "01-12-03  10:30AM", true}}},
    {"an MS-DOS style file", "02-28-19  09:05PM              1234567 report 2019.pdf",
     {{"report 2019.pdf", "1234567", "02-28-19  09:05PM", false}}},
    {"MS-DOS with a four-digit year and a 64-bit size", "12-31-2023  23:59         5368709120 big.iso",
     {{"big.iso", "5368709120", "12-31-2023  23:59", false}}},
    {"MS-DOS name led by a month", "01-12-03  10:30AM  5  Jan 12 10:30 x", {{"Jan 12 10:30 x", "5", "01-12-03  10:30AM", false}}},
    {"MS-DOS without a name", "01-12-03  10:30AM       <DIR>", {}},
    {"MS-DOS with a bad date", "1-12-03  10:30AM       <DIR>          pub", {}},
    {"MS-DOS with a three-digit year", "01-12-003  10:30AM       <DIR>          pub", {}},
    {"MS-DOS with a bad time", "01-12-03  10.30AM       <DIR>          pub", {}},
    {"MS-DOS with neither size nor <DIR>", "01-12-03  10:30AM       <FILE>          pub", {}},
};

// Compares the whole result and not just its first row, so an extra entry fails a case as much as
// a missing one.
TEST(FtpListing, EachLine)
{
    for (const LineCase& c : lineCases) {
        // Adds the case's description to a failure. As EXPECT_EQ does not stop the loop, one run
        // reports all the cases that fail.
        SCOPED_TRACE(c.what);
        // The line end is required: without it the parser returns nothing, and the cases that
        // expect no entry would pass for the wrong reason.
        EXPECT_EQ(parseFtpListing(c.line + "\r\n"), c.rows) << c.line;
    }
}

// A month missing from the parser's table, or misspelled there, would make the lines of that month
// vanish from the list.
TEST(FtpListing, EveryMonthDates)
{
    // The loop variable is a std::string and not a const char*, so that it can be joined with +
    // below.
    for (const std::string month :
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}) {
        // The date is the padded form with a year: 3 letters, 2 blanks, 1 digit, 2 blanks and 4
        // digits, twelve characters in all.
        const Rows rows{{"f", "1", month + "  9  2009", false}};
        EXPECT_EQ(parseFtpListing("-rw-r--r-- 1 o g 1 " + month + "  9  2009 f\r\n"), rows) << month;
    }
}

// A listing may break off in the middle of a name, and the rest without a line end must not appear
// as an entry with a shortened name.
TEST(FtpListing, OnlyTextEndedByALineEndIsALine)
{
    const std::string pub = "drwxr-xr-x   2 ftp  ftp   512 Feb  3  2003 pub";
    const std::string readme = "-rw-r--r--   1 owner group  1234 Jan 12 10:30 readme.txt";
    const FtpListingRow pubRow{"pub", "512", "Feb  3  2003", true};
    const FtpListingRow readmeRow{"readme.txt", "1234", "Jan 12 10:30", false};

    EXPECT_EQ(parseFtpListing(""), Rows{});
    EXPECT_EQ(parseFtpListing("\r\n\r\n"), Rows{});
    // The same text gives a row as soon as a line end follows it, as the next check shows.
    EXPECT_EQ(parseFtpListing(pub), Rows{});
    // The parentheses around Rows are for the preprocessor, which would otherwise split the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(parseFtpListing("total 2\r\n" + pub + "\r\n" + readme + "\r\n"), (Rows{pubRow, readmeRow}));
    EXPECT_EQ(parseFtpListing(pub + "\r\n" + readme), Rows{pubRow});
    // A carriage return at the very end is only half a line end, so readme is still incomplete.
    EXPECT_EQ(parseFtpListing(pub + "\r\n" + readme + "\r"), Rows{pubRow});
    // LF alone ends a line as CR LF does; a lone CR stays inside its line.
    EXPECT_EQ(parseFtpListing(pub + "\n" + readme + "\r\n"), (Rows{pubRow, readmeRow}));
    EXPECT_EQ(parseFtpListing("total 2\n" + pub + "\n" + readme + "\n"), (Rows{pubRow, readmeRow}));
    EXPECT_EQ(parseFtpListing(pub + "\n" + readme), Rows{pubRow});
    // Only the carriage return directly before the line feed belongs to the line end; the one
    // before it stays as the last character of the name.
    EXPECT_EQ(parseFtpListing(readme + "\r\r\n"), (Rows{{"readme.txt\r", "1234", "Jan 12 10:30", false}}));
    // Both entries are a single line here. The date of the first is the one that counts, so
    // everything after it, the second entry's own date included, becomes the name.
    EXPECT_EQ(parseFtpListing(pub + "\r" + readme + "\n"), (Rows{{"pub\r" + readme, "512", "Feb  3  2003", true}}));
}

// Covers text that is valid and the ways in which bytes can fail: a wrong structure, a longer form
// than needed, and values that UTF-8 does not allow.
TEST(FtpListing, NamesAreShownAsUtf8OnlyWhereTheyAreValidUtf8)
{
    // Some of the refused cases have well-formed lead and continuation bytes and fail by their
    // value. C0 AF and E0 80 AF both decode to 2F, which has to be written as one byte; ED A0 80
    // gives D800, the first surrogate; F4 90 80 80 gives 110000, one more than the highest code
    // point. In C3 28 the second byte lacks the leading bits 10 of a continuation.
    const std::pair<std::string, bool> cases[] = {
        {"readme.txt", true},
        {"caf\xc3\xa9", true},
        {"\xc4\x8d\xc4\x8a", true},            // c with caron, C with dot
        {"\xe2\x82\xac \xf0\x9f\x98\x80", true}, // euro sign, an emoji
        {"", true},
        {"caf\xe9", false},                    // Latin-1
        {"\xc3", false},                       // cut short
        {"\xc0\xaf", false},                   // overlong "/"
        {"\xe0\x80\xaf", false},               // overlong "/"
        {"\xed\xa0\x80", false},               // a surrogate
        {"\xf4\x90\x80\x80", false},           // past U+10FFFF
        {"\x80", false},                       // a continuation byte alone
        {"\xc3\x28", false},                   // lead byte without its continuation
    };
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(isValidUtf8(bytes), valid) << bytes;
}

} // namespace
