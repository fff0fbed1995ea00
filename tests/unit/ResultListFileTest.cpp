/*
 * Checks the text files in which each kind of result list is saved: their dialog texts, the format
 * written and the rows read back. Rows go through formatResultList to text and through
 * parseResultList back to rows; saveResultList and loadResultList do the same by way of a file in
 * a temporary folder. Two parameterized suites carry most cases: one sends rows out and back, the
 * other parses hand-written text, including damaged text. A loaded row holds its columns and a
 * position, which is the leading count less one for numbered kinds and -1 for the others.
 */
#include "device/results/ResultListFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// GoogleTest finds this overload by the type of its argument and uses it to print rows when a
// comparison fails. It therefore stands beside the type, outside the unnamed namespace.
void PrintTo(const LoadedRow& row, std::ostream* out)
{
    *out << "{" << row.position << ",";
    for (const auto& column : row.columns)
        *out << " \"" << column << "\"";
    *out << "}";
}

namespace {


// The temporary stream closes at the end of the statement, so the bytes can be read back from the
// next line on. Binary mode keeps the line ends as given.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Collects the rows in the order in which loadResultList hands them over. The returned list is
// empty both for an empty file and for one that could not be opened; a caller that has to tell
// these apart passes opened.
std::vector<LoadedRow> loadAll(const std::string& path, ResultFileKind kind, bool* opened = nullptr)
{
    std::vector<LoadedRow> rows;
    const bool ok = loadResultList(path, kind, [&rows](const LoadedRow& row) { rows.push_back(row); });
    if (opened)
        *opened = ok;
    return rows;
}

// The dialog test compares its own table with the length of this list, so a new kind has to be
// added to both.
const std::vector<ResultFileKind> allKinds{
    ResultFileKind::Ping,         ResultFileKind::NetworkScan,     ResultFileKind::TraceRoute,
    ResultFileKind::HostPortScan, ResultFileKind::NetworkPortScan, ResultFileKind::MibBrowse,
    ResultFileKind::ProtocolStatistic,
};

// True for the kinds whose first column is a count. That count decides the position of a loaded
// row, so the second row of a file can land anywhere in the list.
bool isNumbered(ResultFileKind kind)
{
    return kind == ResultFileKind::Ping || kind == ResultFileKind::NetworkScan || kind == ResultFileKind::TraceRoute;
}

// --- dialogs -------------------------------------------------------------------------------

struct DialogCase {
    ResultFileKind kind;
    const char* filter;
    const char* extension;
    char separator;
};

TEST(ResultFileDialog, EveryKindHasItsFilterExtensionAndInitialName)
{
    const DialogCase cases[] = {
        {ResultFileKind::Ping, "Ping Scan Files (*.ics)|*.ics||", "ics", ' '},
        {ResultFileKind::NetworkScan, "Network Scan Files (*.nts)|*.nts||", "nts", ' '},
        {ResultFileKind::TraceRoute, "Trace Route (*.tcr)|*.tcr||", "tcr", ' '},
        {ResultFileKind::HostPortScan, "Host Port Scan Files (*.hps)|*.hps||", "hps", ' '},
        {ResultFileKind::NetworkPortScan, "Network Port Scan Files (*.nps)|*.nps||", "nps", ' '},
        {ResultFileKind::MibBrowse, "MIB Browse (*.mbs)|*.mbs||", "mbs", ' '},
        {ResultFileKind::ProtocolStatistic, "Protokol Statistic (*.prs)|*.prs||", "prs", ','},
    };
    // Stops the test if the table and the list of kinds have drifted apart, before a missing kind
    // goes unnoticed.
    ASSERT_EQ(std::size(cases), allKinds.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const auto request = resultFileDialog(c.kind);
        EXPECT_EQ(request.filter, c.filter);
        EXPECT_EQ(request.defaultExtension, c.extension);
        EXPECT_EQ(request.initialName, std::string("*.") + c.extension);

        // The dialog and the file format must agree, or a list would be saved under an extension
        // that its own filter hides.
        const auto& format = resultFileFormat(c.kind);
        EXPECT_EQ(format.kind, c.kind);
        EXPECT_EQ(format.extension, c.extension);
        EXPECT_EQ(format.filter, c.filter);
        EXPECT_EQ(format.separator, c.separator);
    }
}

// --- round trips ---------------------------------------------------------------------------

struct RoundTripCase {
    // Becomes part of the test's name, so it has to be unique within the suite and made of
    // letters, digits and underscores.
    const char* name;
    ResultFileKind kind;
    std::vector<ResultRow> rows;
};

// Prints a parameter by its name instead of a dump of its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

// Rows as the tools fill their lists; the texts keep clear of what a save cannot carry back
// (blanks inside tokens, padded round-trip times).
std::vector<RoundTripCase> roundTripCases()
{
    return {
        {"Ping",
         ResultFileKind::Ping,
         {{"1", "192.0.2.5", "00-11-22-33-44-55", "12", "64"},
          {"2", "192.0.2.5", "00-11-22-33-44-55", "10", "64"},
          {"3", "192.0.2.5", "---", "10", "down"}}},
        {"NetworkScan",
         ResultFileKind::NetworkScan,
         {{"1", "198.51.100.1", "02-00-00-00-00-01", "3", "32"}, {"2", "198.51.100.2", "---", "3", "down"}}},
        {"TraceRoute",
         ResultFileKind::TraceRoute,
         {{"1", "12", "gw.lab [192.0.2.1]"}, {"2", "*", "Host Unreachable"}, {"3", "40", "203.0.113.9"}}},
        {"HostPortScan",
         ResultFileKind::HostPortScan,
         {{"192.0.2.5", "22", "ssh"}, {"192.0.2.5", "8081", "port up"}, {"192.0.2.5", "23", "telnet"}}},
        {"NetworkPortScan",
         ResultFileKind::NetworkPortScan,
         {{"198.51.100.1", "80", "http"}, {"198.51.100.2", "9999", "port up"}}},
        // IPv6 hosts as typed (brackets, zone) and hop addresses in their short form.
        {"PingIPv6",
         ResultFileKind::Ping,
         {{"1", "2001:db8:1::20", "02-00-00-00-00-14", "1", "64"},
          {"2", "[2001:db8:1::20]", "---", "1", "64"},
          {"3", "fe80::ff:fe00:14%eth0", "02-00-00-00-00-14", "1", "down"}}},
        {"TraceRouteIPv6",
         ResultFileKind::TraceRoute,
         {{"1", "1", "lab-gw-v6 [2001:db8:1::1]"}, {"2", "*", "Host Unreachable"}, {"3", "2", "2001:db8:3::10"}}},
        // Hops whose names begin with a digit, and IPv6 hops whose addresses begin with a letter.
        // Texts of a file only: nothing here is sent anywhere.
        {"TraceRouteDigitLedNames",
         ResultFileKind::TraceRoute,
         {{"1", "3", "10-0-0-1.isp.example [192.0.2.1]"}, {"2", "*", "Host Unreachable"},
          {"3", "5", "2-far.example [203.0.113.9]"}, {"4", "7", "203.0.113.10"}}},
        {"TraceRouteLetterLedIPv6Hops",
         ResultFileKind::TraceRoute,
         {{"1", "5", "fd00::1"}, {"2", "6", "fd00::2"}, {"3", "7", "2001:db8::3"}, {"4", "8", "fe80::1 [fe80::1]"},
          {"5", "9", "far.example [fd00::5]"}}},
        {"HostPortScanIPv6",
         ResultFileKind::HostPortScan,
         {{"2001:db8:3::10", "23", "telnet"}, {"lab-far-v6", "42", "name"}}},
        {"NetworkPortScanIPv6",
         ResultFileKind::NetworkPortScan,
         {{"[2001:db8:3::10]", "23", "telnet"}}},
        {"MibBrowse",
         ResultFileKind::MibBrowse,
         {{"system.sysDescr.0", "Linux lab 6.1"}, {"system.sysName.0", ""}, {"interfaces.ifNumber.0", "  2"}}},
        {"ProtocolStatistic",
         ResultFileKind::ProtocolStatistic,
         {{"time-out algorithm ", "Van Jacobson's Algorithm"}, {"---- out ------", ""}, {"maximum", "4294967295"}}},
    };
}

// Builds what a load of the case's rows has to give: the columns unchanged, and for numbered kinds
// the position from the first column, so count "3" belongs at position 2. The first column of such
// a case must therefore be a number, or std::stoi throws.
std::vector<LoadedRow> expectedLoad(const RoundTripCase& c)
{
    std::vector<LoadedRow> loaded;
    for (const auto& row : c.rows)
        loaded.push_back({isNumbered(c.kind) ? std::stoi(row[0]) - 1 : -1, row});
    return loaded;
}

class ResultListRoundTrip : public ::testing::TestWithParam<RoundTripCase> {
protected:
    // GoogleTest makes a new fixture for each test, so the files of one case are never seen by
    // another.
    TempFolder folder_;
};

// Goes round twice: the parsed rows must equal the originals, and formatting them again must give
// the same bytes. The second half shows that repeated loading and saving does not slowly change a
// file.
TEST_P(ResultListRoundTrip, FormatThenParseGivesTheRowsBackAndTheSameBytes)
{
    const auto& c = GetParam();
    const auto text = formatResultList(c.rows, c.kind);
    const auto loaded = parseResultList(text, c.kind);
    EXPECT_EQ(loaded, expectedLoad(c));

    std::vector<ResultRow> reloaded;
    for (const auto& row : loaded)
        reloaded.push_back(row.columns);
    EXPECT_EQ(formatResultList(reloaded, c.kind), text);
}

TEST_P(ResultListRoundTrip, SaveThenLoadThroughAFile)
{
    const auto& c = GetParam();
    const auto path = folder_.file("list." + resultFileFormat(c.kind).extension);
    ASSERT_TRUE(saveResultList(path, c.rows, c.kind));
    // Ties the file to the formatter, so whatever the tests say about formatted text holds for
    // saved files as well.
    EXPECT_EQ(readBytes(path), formatResultList(c.rows, c.kind));

    bool opened = false;
    EXPECT_EQ(loadAll(path, c.kind, &opened), expectedLoad(c));
    EXPECT_TRUE(opened);
}

// Names each test after its case, so a failure shows the case instead of an index.
INSTANTIATE_TEST_SUITE_P(EveryKind, ResultListRoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A trace of several rounds: a first line "rounds 5", then the hop table; a one-round file
// stays as the round-trip cases above read it.
TEST(TraceRoundsFile, SavesItsHopTableUnderItsMarkAndLoadsItBack)
{
    const std::vector<ResultRow> hops{
        {"1", "0.0%", "5", "1", "1.2", "1", "2", "0.4", "lab-r1 [192.0.2.1]"},
        {"2", "20.0%", "5", "2", "2.5", "2", "3", "0.5", "198.51.100.1, 198.51.100.2"},
        {"3", "100.0%", "5", "*", "*", "*", "*", "*", "Host Unreachable"},
    };
    // The mark is saved as an ordinary first row of two columns, so the formatter needs no special
    // call for several rounds.
    std::vector<ResultRow> file{{kTraceRoundsMark, "5"}};
    file.insert(file.end(), hops.begin(), hops.end());
    const std::string text = formatResultList(file, ResultFileKind::TraceRoute);
    EXPECT_EQ(text, "rounds 5\n"
                    "1 0.0% 5 1 1.2 1 2 0.4 lab-r1 [192.0.2.1]\n"
                    "2 20.0% 5 2 2.5 2 3 0.5 198.51.100.1, 198.51.100.2\n"
                    "3 100.0% 5 * * * * * Host Unreachable\n");
    const std::vector<LoadedRow> loaded = parseResultList(text, ResultFileKind::TraceRoute);
    // Three hops come back from four lines: the mark line is used up and not handed over as a row.
    // The size is asserted because the loop below indexes by hop.
    ASSERT_EQ(loaded.size(), hops.size());
    for (std::size_t i = 0; i < hops.size(); ++i)
        EXPECT_EQ(loaded[i], (LoadedRow{static_cast<int>(i), hops[i]}));

    // The mark only counts as a file's first word: a one-round file whose hop is named so is a
    // one-round file.
    EXPECT_EQ(parseResultList("1 3 rounds [192.0.2.1]\n", ResultFileKind::TraceRoute),
              (std::vector<LoadedRow>{{0, {"1", "3", "rounds [192.0.2.1]"}}}));
    // Another kind's first word is only a bad count.
    EXPECT_TRUE(parseResultList("rounds 5\n", ResultFileKind::Ping).empty());
}

// --- saving --------------------------------------------------------------------------------

TEST(FormatResultList, JoinsColumnsWithOneSeparatorAndEndsEveryLine)
{
    // Round-trip times are padded to two places, so a one-digit time stands after two blanks.
    const std::vector<ResultRow> ping{
        {"1", "192.0.2.5", "00-11-22-33-44-55", " 5", "64"},
        {"2", "192.0.2.5", "00-11-22-33-44-55", "12", "64"},
        {"3", "192.0.2.5", "---", " 7", "down"},
    };
    EXPECT_EQ(formatResultList(ping, ResultFileKind::Ping),
              "1 192.0.2.5 00-11-22-33-44-55  5 64\n"
              "2 192.0.2.5 00-11-22-33-44-55 12 64\n"
              "3 192.0.2.5 ---  7 down\n");
    // This kind separates with a comma, so blanks inside a name, even one at its end, can stay as
    // they are.
    EXPECT_EQ(formatResultList({{"IP forwarding", "1"}, {"time-out algorithm ", "Other"}},
                               ResultFileKind::ProtocolStatistic),
              "IP forwarding,1\ntime-out algorithm ,Other\n");
}

TEST(FormatResultList, EmptyListIsEmptyText)
{
    // There is no header and no lone line end, so saving an empty list gives a file of zero bytes.
    for (auto kind : allKinds)
        EXPECT_EQ(formatResultList({}, kind), "");
}

TEST(SaveResultList, EmptyListCreatesAnEmptyFile)
{
    TempFolder folder;
    const auto path = folder.file("empty.ics");
    // Having nothing to write is no reason to skip the file: it has to exist afterwards, and the
    // save has to report success.
    ASSERT_TRUE(saveResultList(path, {}, ResultFileKind::Ping));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(SaveResultList, ReplacesALongerFileWhole)
{
    TempFolder folder;
    const auto path = folder.file("old.hps");
    // The old file is far longer than the 17 bytes that replace it, so a tail left over from it
    // would show.
    writeBytes(path, std::string(1000, 'x') + "\n");
    ASSERT_TRUE(saveResultList(path, {{"192.0.2.5", "22", "ssh"}}, ResultFileKind::HostPortScan));
    EXPECT_EQ(readBytes(path), "192.0.2.5 22 ssh\n");
}

// --- loading -------------------------------------------------------------------------------

struct ParseCase {
    // Used directly as the test's name, so no two cases may share one and blanks are not allowed.
    std::string name;
    ResultFileKind kind;
    std::string text;
    std::vector<LoadedRow> expected;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

// Ping and scan rows are simply the next five tokens, whatever the line ends. "1 my host --- 5 64"
// therefore gives 1, my, host, ---, 5, and the next row starts with 64 and lands at position 63.
// The count is read from its leading digits and rewritten, so "007x" becomes "7" at position 6. A
// count below 1 or without digits drops its whole row, and reading goes on with the next one.
// Tokens left over at the end that do not fill a row are dropped.
std::vector<ParseCase> parseCases()
{
    // Long enough to show that neither tokens nor rest-of-line texts are cut to a fixed length.
    const std::string longHost(300, 'h');
    const std::string longText(400, 'v');
    // A trace hop reads its host by shape: an address stands alone, while a name also takes the
    // bracketed address after it, even from the next line. A name with nothing after it is
    // dropped. Port rows take two tokens and then the rest of the line. MIB rows take one word and
    // then the rest, less one blank, so three blanks before "root" leave two. Statistic lines
    // split at the first comma, so "a,b,c" gives "a" and "b,c"; without a comma the name is empty
    // and the line is all value.
    return {
        {"PingThreeRowsWithPaddedTime",
         ResultFileKind::Ping,
         "1 192.0.2.5 00-11-22-33-44-55  5 64\n"
         "2 192.0.2.5 00-11-22-33-44-55 12 64\n"
         "3 192.0.2.5 ---  7 down\n",
         {{0, {"1", "192.0.2.5", "00-11-22-33-44-55", "5", "64"}},
          {1, {"2", "192.0.2.5", "00-11-22-33-44-55", "12", "64"}},
          {2, {"3", "192.0.2.5", "---", "7", "down"}}}},
        {"HostWithBlankShiftsLaterColumnsAndRows",
         ResultFileKind::Ping,
         "1 my host --- 5 64\n2 192.0.2.5 --- 6 64\n",
         {{0, {"1", "my", "host", "---", "5"}}, {63, {"64", "2", "192.0.2.5", "---", "6"}}}},
        {"TokensAreNotTiedToLines",
         ResultFileKind::NetworkScan,
         "1\n198.51.100.1\t---\n\n  3   down\n",
         {{0, {"1", "198.51.100.1", "---", "3", "down"}}}},
        {"CrLfLineEndsAreBlanksBetweenTokens",
         ResultFileKind::Ping,
         "1 192.0.2.5 --- 5 64\r\n2 192.0.2.5 --- 6 64\r\n",
         {{0, {"1", "192.0.2.5", "---", "5", "64"}}, {1, {"2", "192.0.2.5", "---", "6", "64"}}}},
        {"RowsGoWhereTheirCountSays",
         ResultFileKind::NetworkScan,
         "3 198.51.100.3 --- 1 32\n1 198.51.100.1 --- 1 32\n",
         {{2, {"3", "198.51.100.3", "---", "1", "32"}}, {0, {"1", "198.51.100.1", "---", "1", "32"}}}},
        {"CountReadFromItsLeadingDigits",
         ResultFileKind::Ping,
         "007x h --- 1 64\n+2 h --- 1 64\n",
         {{6, {"7", "h", "---", "1", "64"}}, {1, {"2", "h", "---", "1", "64"}}}},
        {"CountBelowOneIsDropped",
         ResultFileKind::Ping,
         "0 a b c d\n-1 a b c d\nabc a b c d\n2 a b c d\n",
         {{1, {"2", "a", "b", "c", "d"}}}},
        {"PartialLastNumberedRowDropped",
         ResultFileKind::Ping,
         "1 a b c d\n2 a b\n",
         {{0, {"1", "a", "b", "c", "d"}}}},
        {"TraceUnansweredHopWhole",
         ResultFileKind::TraceRoute,
         "2 * Host Unreachable\n",
         {{1, {"2", "*", "Host Unreachable"}}}},
        {"TraceNameWithAddressWhole",
         ResultFileKind::TraceRoute,
         "1  5 gw.lab [192.0.2.1]\n",
         {{0, {"1", "5", "gw.lab [192.0.2.1]"}}}},
        {"TraceDottedAddressIsOneToken",
         ResultFileKind::TraceRoute,
         "3 40 203.0.113.9\n4 41 203.0.113.10\n",
         {{2, {"3", "40", "203.0.113.9"}}, {3, {"4", "41", "203.0.113.10"}}}},
        {"TraceNameWithoutItsSecondTokenDropped",
         ResultFileKind::TraceRoute,
         "1 5 192.0.2.1\n2 7 gw.lab",
         {{0, {"1", "5", "192.0.2.1"}}}},
        {"TraceDigitLedRouterNameKeepsEveryRowWhole",
         ResultFileKind::TraceRoute,
         "1 3 10-0-0-1.isp.example [192.0.2.1]\n2 5 gw.lab [198.51.100.1]\n3 7 203.0.113.10\n",
         {{0, {"1", "3", "10-0-0-1.isp.example [192.0.2.1]"}},
          {1, {"2", "5", "gw.lab [198.51.100.1]"}},
          {2, {"3", "7", "203.0.113.10"}}}},
        // File text only, never probed: the addresses just have to begin with a letter.
        {"TraceIPv6HopsThatBeginWithALetterStandAlone",
         ResultFileKind::TraceRoute,
         "1 5 fd00::1\n2 6 fd00::2\n3 7 2001:db8::3\n",
         {{0, {"1", "5", "fd00::1"}}, {1, {"2", "6", "fd00::2"}}, {2, {"3", "7", "2001:db8::3"}}}},
        {"TraceNameStillTakesItsAddressFromTheNextLine",
         ResultFileKind::TraceRoute,
         "1 5 gw.lab\n[192.0.2.1]\n2 6 192.0.2.2\n",
         {{0, {"1", "5", "gw.lab [192.0.2.1]"}}, {1, {"2", "6", "192.0.2.2"}}}},
        {"LongTokenStaysWhole",
         ResultFileKind::Ping,
         "1 " + longHost + " --- 5 64\n",
         {{0, {"1", longHost, "---", "5", "64"}}}},
        {"PortDescriptionWithBlankWhole",
         ResultFileKind::HostPortScan,
         "192.0.2.5 8081 port up\n192.0.2.5 22 ssh\n",
         {{-1, {"192.0.2.5", "8081", "port up"}}, {-1, {"192.0.2.5", "22", "ssh"}}}},
        {"PortRowWithoutDescriptionLineDropped",
         ResultFileKind::NetworkPortScan,
         "198.51.100.1 80 http\n198.51.100.2 23",
         {{-1, {"198.51.100.1", "80", "http"}}}},
        {"LongPortDescriptionWhole",
         ResultFileKind::NetworkPortScan,
         "198.51.100.1 80 " + longText + "\n",
         {{-1, {"198.51.100.1", "80", longText}}}},
        {"MibLosesOnlyTheSeparatingBlank",
         ResultFileKind::MibBrowse,
         "system.sysDescr.0 Router\nsystem.sysContact.0   root\n",
         {{-1, {"system.sysDescr.0", "Router"}}, {-1, {"system.sysContact.0", "  root"}}}},
        {"MibLastLineWithoutLineFeedKeepsItsText",
         ResultFileKind::MibBrowse,
         "system.sysDescr.0 Router",
         {{-1, {"system.sysDescr.0", "Router"}}}},
        {"MibBlankLinesBetweenRowsSkipped",
         ResultFileKind::MibBrowse,
         "a.0 1\n\n\nb.0 2\n",
         {{-1, {"a.0", "1"}}, {-1, {"b.0", "2"}}}},
        {"MibWordWithoutFollowingLineDropped",
         ResultFileKind::MibBrowse,
         "a.0 1\nsystem.sysName.0",
         {{-1, {"a.0", "1"}}}},
        {"MibLongLineWhole",
         ResultFileKind::MibBrowse,
         "system.sysDescr.0 " + longText + "\n",
         {{-1, {"system.sysDescr.0", longText}}}},
        {"StatisticSplitAtFirstCommaOnly",
         ResultFileKind::ProtocolStatistic,
         "a,b,c\n",
         {{-1, {"a", "b,c"}}}},
        {"StatisticLineWithoutCommaIsAllValue",
         ResultFileKind::ProtocolStatistic,
         "just text\n\n",
         {{-1, {"", "just text"}}, {-1, {"", ""}}}},
        {"StatisticKeepsBlanksAroundTheComma",
         ResultFileKind::ProtocolStatistic,
         "time-out algorithm ,Other\n",
         {{-1, {"time-out algorithm ", "Other"}}}},
        {"StatisticLastLineWithoutLineFeedKeepsItsText",
         ResultFileKind::ProtocolStatistic,
         "IP forwarding,1\ndefault time-to-live,64",
         {{-1, {"IP forwarding", "1"}}, {-1, {"default time-to-live", "64"}}}},
        {"StatisticLongLineWhole",
         ResultFileKind::ProtocolStatistic,
         "long," + longText + "\n",
         {{-1, {"long", longText}}}},
    };
}

class ResultListParse : public ::testing::TestWithParam<ParseCase> {};

// Compares positions as well as columns, and the order in which the rows were read.
TEST_P(ResultListParse, ReadsTheRowsTheFileHolds)
{
    const auto& c = GetParam();
    EXPECT_EQ(parseResultList(c.text, c.kind), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultListParse, ::testing::ValuesIn(parseCases()),
                         [](const auto& tested) { return tested.param.name; });

TEST(ParseResultList, EmptyOrBlankTextGivesNoRows)
{
    // Runs through each kind because they are read by different rules, yet none of them may make a
    // row out of nothing.
    for (auto kind : allKinds) {
        SCOPED_TRACE(resultFileFormat(kind).extension);
        EXPECT_TRUE(parseResultList("", kind).empty());
        // Every line of a statistic file is a row, even an empty one.
        if (kind != ResultFileKind::ProtocolStatistic) {
            // A statistic file is left out here because its two lines, a blank and a tab, would
            // each count as a value without a name.
            EXPECT_TRUE(parseResultList(" \n\t\n", kind).empty());
        }
    }
}

TEST(ParseResultList, MibSaveLoadSaveKeepsTheBytesWithOrWithoutFinalLineFeed)
{
    // The second value begins with a blank of its own after the separating one, and the third is
    // empty, leaving only its separator before the line end.
    const std::string saved = "system.sysDescr.0 Linux lab\nsystem.sysContact.0  root@lab\nsystem.sysName.0 \n";
    // The text now ends in the blank after system.sysName.0. That blank is enough to make it a row
    // with an empty value; the bare word without it would be dropped.
    const std::string withoutFinalLineFeed = saved.substr(0, saved.size() - 1);
    for (const auto& text : {saved, withoutFinalLineFeed}) {
        std::vector<ResultRow> rows;
        for (const auto& row : parseResultList(text, ResultFileKind::MibBrowse))
            rows.push_back(row.columns);
        EXPECT_EQ(rows.size(), 3u);
        // Both texts are compared with the complete one, so saving puts the missing final line
        // feed back.
        EXPECT_EQ(formatResultList(rows, ResultFileKind::MibBrowse), saved);
    }
}

TEST(LoadResultList, HandsOverRowsInReadingOrder)
{
    TempFolder folder;
    const auto path = folder.file("trace.tcr");
    // Hop 2 stands first in the file and is handed over first, with position 1. Sorting the rows
    // into place is left to the receiver. The padded time of hop 1 comes back as "5" without its
    // blank.
    writeBytes(path, "2 * Host Unreachable\n1  5 gw.lab [192.0.2.1]\n");
    const std::vector<LoadedRow> expected{{1, {"2", "*", "Host Unreachable"}}, {0, {"1", "5", "gw.lab [192.0.2.1]"}}};
    EXPECT_EQ(loadAll(path, ResultFileKind::TraceRoute), expected);
}

TEST(LoadResultList, EmptyFileGivesNoRows)
{
    TempFolder folder;
    const auto path = folder.file("empty.nts");
    writeBytes(path, "");
    // Starts as false, so a true afterwards can only come from the load. An empty file counts as
    // opened.
    bool opened = false;
    EXPECT_TRUE(loadAll(path, ResultFileKind::NetworkScan, &opened).empty());
    EXPECT_TRUE(opened);
}

TEST(ResultListFile, FileThatCannotBeOpenedIsReported)
{
    TempFolder folder;
    // Starts as true for the opposite reason: the load itself has to report the failure.
    bool opened = true;
    EXPECT_TRUE(loadAll(folder.file("missing.ics"), ResultFileKind::Ping, &opened).empty());
    EXPECT_FALSE(opened);

    // Saving does not create missing folders; it reports failure and leaves nothing behind.
    const auto inMissingFolder = folder.file("no-such-folder/list.ics");
    EXPECT_FALSE(saveResultList(inMissingFolder, {{"1", "h", "---", "5", "64"}}, ResultFileKind::Ping));
    EXPECT_FALSE(fs::exists(inMissingFolder));
    // The file name is empty here, so the save fails even though there are no rows to write.
    EXPECT_FALSE(saveResultList(folder.file(""), {}, ResultFileKind::Ping));
}

} // namespace
