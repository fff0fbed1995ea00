// The remote list's reading of a server's LIST text: which lines are entries, and the name, size,
// date and kind of each.
#include "device/sessions/FtpListing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

void PrintTo(const FtpListingRow& row, std::ostream* out)
{
    *out << "{\"" << row.name << "\", \"" << row.size << "\", \"" << row.date << "\", "
         << (row.isDirectory ? "dir" : "file") << "}";
}

namespace {

using Rows = std::vector<FtpListingRow>;

struct LineCase {
    const char* what;
    std::string line; // without its CR LF
    Rows rows;        // none or one
};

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
     {{"link -> target", "7", "Mar  1 10:00", false}}},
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
    {"an MS-DOS style line", "01-12-03  10:30AM       <DIR>          pub", {}},
};

TEST(FtpListing, EachLine)
{
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseFtpListing(c.line + "\r\n"), c.rows) << c.line;
    }
}

TEST(FtpListing, EveryMonthDates)
{
    for (const std::string month :
         {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}) {
        const Rows rows{{"f", "1", month + "  9  2009", false}};
        EXPECT_EQ(parseFtpListing("-rw-r--r-- 1 o g 1 " + month + "  9  2009 f\r\n"), rows) << month;
    }
}

TEST(FtpListing, OnlyTextEndedByCrLfIsALine)
{
    const std::string pub = "drwxr-xr-x   2 ftp  ftp   512 Feb  3  2003 pub";
    const std::string readme = "-rw-r--r--   1 owner group  1234 Jan 12 10:30 readme.txt";
    const FtpListingRow pubRow{"pub", "512", "Feb  3  2003", true};
    const FtpListingRow readmeRow{"readme.txt", "1234", "Jan 12 10:30", false};

    EXPECT_EQ(parseFtpListing(""), Rows{});
    EXPECT_EQ(parseFtpListing("\r\n\r\n"), Rows{});
    EXPECT_EQ(parseFtpListing(pub), Rows{});
    EXPECT_EQ(parseFtpListing("total 2\r\n" + pub + "\r\n" + readme + "\r\n"), (Rows{pubRow, readmeRow}));
    EXPECT_EQ(parseFtpListing(pub + "\r\n" + readme), Rows{pubRow});
    EXPECT_EQ(parseFtpListing(pub + "\r\n" + readme + "\r"), Rows{pubRow});
    // A lone LF or CR stays inside its line.
    EXPECT_EQ(parseFtpListing(pub + "\n" + readme + "\r\n"), (Rows{{"pub\n" + readme, "512", "Feb  3  2003", true}}));
    EXPECT_EQ(parseFtpListing(readme + "\r\r\n"), (Rows{{"readme.txt\r", "1234", "Jan 12 10:30", false}}));
}

} // namespace
