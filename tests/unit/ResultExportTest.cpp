// Export of result lists in the command line's formats and their import: the fields the command
// line writes, RFC 4180 quoting, and every kind's texts coming back the same from CSV and from
// JSON Lines, awkward texts among them.
#include "device/results/CsvText.h"
#include "device/results/JsonText.h"
#include "device/results/ResultExport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<ResultRow>;

// Texts a list may hold: separators of both formats, quotes, line breaks, non-ASCII (UTF-8, as the
// windows hand texts over), control bytes, blanks at the ends.
const std::string kAwkward = std::string("a, \"b\";\r\nc\n\xc3\xa9\xe2\x82\xac\x01\x7f\t end ") + '\0' + "!";

struct KindCase {
    ResultFileKind kind;
    Rows rows;
};

// Some rows hold what the tools' number columns would not normally show, such as "abc" for a
// count, "08" and "-1" for ports or " 5" with its padding. A field that becomes a JSON number must
// still give back the very text it came from, so an export that kept only the number would fail on
// these.
std::vector<KindCase> kindCases()
{
    return {
        {ResultFileKind::Ping,
         {{"1", "192.0.2.1", "00:11:22:33:44:55", " 5", "64"},
          {"2", "192.0.2.1", "---", "---", "down"},
          {"3", kAwkward, "---", "123", "512"},
          {"abc", "host name", "odd", "x", "y"}}},
        {ResultFileKind::NetworkScan,
         {{"1", "192.0.2.1", "---", "0", "64"}, {"2", "192.0.2.2", "---", "---", "down"}, {"3", "192.0.2.3", "a", " 7", "64"}}},
        {ResultFileKind::TraceRoute,
         {{"1", " 0", "gw.example [192.0.2.1]"}, {"2", "*", "Host Unreachable"}, {"3", "12", kAwkward}, {"4", "*", "odd"}}},
        {ResultFileKind::HostPortScan, {{"192.0.2.1", "22", "ssh"}, {"192.0.2.1", "2700", "port up"}, {kAwkward, "99999", ""}}},
        {ResultFileKind::NetworkPortScan, {{"192.0.2.1", "80", "http"}, {"192.0.2.2", "-1", kAwkward}, {"h", "08", "x"}}},
        {ResultFileKind::MibBrowse, {{"system.sysDescr.0", " Linux 6.1"}, {"tcp.13.1.4", kAwkward}, {"", ""}}},
        {ResultFileKind::ProtocolStatistic, {{"number of datagrams in", "105"}, {kAwkward, "0"}}},
    };
}

// The comparison is exact, text by text. The settings line of the JSON export carries the awkward
// text too, and the import must pass over it without taking it for a row.
TEST(ResultExportTest, EveryKindComesBackTheSameFromCsvAndFromJson)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(ResultExport::toolName(c.kind));
        std::string error;
        EXPECT_EQ(ResultExport::importRows(c.kind, ResultExport::csv(c.kind, c.rows, "ip"), &error), c.rows) << error;
        EXPECT_EQ(ResultExport::importRows(c.kind, ResultExport::jsonLines(c.kind, c.rows, {{"host", kAwkward}}, "ip"), &error),
                  c.rows)
            << error;
        // An export without rows imports as an empty list, which is a success and distinct from
        // the nullopt of a refused text.
        EXPECT_EQ(ResultExport::importRows(c.kind, ResultExport::csv(c.kind, {})), Rows{});
    }
}

// The sequence number comes from the argument and counts from 0, while the list's own first column
// counts from 1. Placeholders become null: "---" for a MAC address or a time, "*" and "Host
// Unreachable" for a hop. A size of "down" sets alive to false and leaves the size null. Padded
// times lose their blank, so " 0" is the number 0.
TEST(ResultExportTest, RowsHaveTheFieldsOfTheCommandLine)
{
    EXPECT_EQ(jsonObject(ResultExport::rowFields(ResultFileKind::Ping, {"1", "127.0.0.1", "---", " 0", "64"}, 0)),
              R"({"type":"row","tool":"ping","seq":0,"host":"127.0.0.1","mac":null,"rtt":0,"size":64,"alive":true})");
    EXPECT_EQ(jsonObject(ResultExport::rowFields(ResultFileKind::NetworkScan, {"2", "192.0.2.2", "---", "---", "down"}, 1)),
              R"({"type":"row","tool":"scan","seq":1,"host":"192.0.2.2","mac":null,"rtt":null,"size":null,"alive":false})");
    // The hop keeps the number from its first column, 2, beside the sequence number 1.
    EXPECT_EQ(jsonObject(ResultExport::rowFields(ResultFileKind::TraceRoute, {"2", "*", "Host Unreachable"}, 1)),
              R"({"type":"row","tool":"trace","seq":1,"hop":2,"rtt":null,"host":null,"alive":false})");
    EXPECT_EQ(jsonObject(ResultExport::rowFields(ResultFileKind::HostPortScan, {"127.0.0.1", "7", "echo"}, 0)),
              R"({"type":"row","tool":"ports","seq":0,"host":"127.0.0.1","port":7,"service":"echo","state":"open"})");
    EXPECT_EQ(jsonObject(ResultExport::rowFields(ResultFileKind::MibBrowse, {"system.sysDescr.0", "Linux lab-far"}, 0)),
              R"({"type":"row","tool":"mib","seq":0,"oid":"system.sysDescr.0","value":"Linux lab-far"})");
    // The protocol name is an argument because the rows do not hold it. Values of this kind stay
    // JSON strings even when they look like numbers.
    EXPECT_EQ(jsonObject(ResultExport::rowFields(ResultFileKind::ProtocolStatistic, {"number of messages in", "105"}, 0, "icmp")),
              R"({"type":"row","tool":"stats","protocol":"icmp","description":"number of messages in","value":"105"})");
}

TEST(ResultExportTest, CsvHasItsHeaderAndQuotesAsRfc4180Says)
{
    // A comma, a quote and a line break each call for quoting, and an inner quote is doubled. The
    // plain fields stay bare.
    const std::string text = ResultExport::csv(ResultFileKind::MibBrowse, {{"a,b", "say \"hi\"\r\nbye"}});
    EXPECT_EQ(text, "type,tool,seq,oid,value\r\nrow,mib,0,\"a,b\",\"say \"\"hi\"\"\r\nbye\"\r\n");
    const auto records = ResultExport::csvRecords(text);
    // One header and one row make two records; the line break inside the quotes must not start a
    // third.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], (std::vector<std::string>{"row", "mib", "0", "a,b", "say \"hi\"\r\nbye"}));
    // Records ending in a bare line feed, and a last one without an ending, read the same.
    EXPECT_EQ(ResultExport::csvRecords("a,b\nc,\"d\""), (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}}));
}

TEST(ResultExportTest, JsonLinesCarrySettingsRowsAndSummary)
{
    // The settings are passed as texts and stay strings, so replies is "2" in quotes. The summary
    // is worked out from the rows: two sent, one answered, and so a loss of 50 percent.
    const std::string text = ResultExport::jsonLines(ResultFileKind::Ping,
                                                     {{"1", "h", "---", " 1", "64"}, {"2", "h", "---", "---", "down"}},
                                                     {{"host", "h"}, {"replies", "2"}});
    const std::string expected =
        R"({"type":"settings","tool":"ping","host":"h","replies":"2"})" "\n"
        R"({"type":"row","tool":"ping","seq":0,"host":"h","mac":null,"rtt":1,"size":64,"alive":true})" "\n"
        R"({"type":"row","tool":"ping","seq":1,"host":"h","mac":null,"rtt":null,"size":null,"alive":false})" "\n"
        R"({"type":"summary","tool":"ping","end":"done","error":null,"rows":2,"xmt":2,"rcv":1,"loss":50})" "\n";
    EXPECT_EQ(text, expected);
}

TEST(ResultExportTest, ImportRefusesAnotherToolsRowsAndWhatIsNoExport)
{
    // Ping and network scan rows both have five columns of the same shape, so only the tool named
    // in the export tells them apart. Without that check the rows would import into the wrong list
    // unnoticed.
    const std::string ping = ResultExport::csv(ResultFileKind::Ping, {{"1", "h", "---", " 1", "64"}});
    std::string error;
    EXPECT_EQ(ResultExport::importRows(ResultFileKind::NetworkScan, ping, &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    // The object breaks off before its closing brace, so a damaged JSON line is refused as a
    // whole.
    EXPECT_EQ(ResultExport::importRows(ResultFileKind::MibBrowse, "{\"type\":\"row\",\"tool\":\"mib\"", &error), std::nullopt);
    EXPECT_EQ(ResultExport::importRows(ResultFileKind::MibBrowse, "oid value\nother line\n", &error), std::nullopt);
    // Blank text counts as an empty list, unlike the plain words above, which are no export at
    // all.
    EXPECT_EQ(ResultExport::importRows(ResultFileKind::MibBrowse, "  \n"), Rows{});
}

} // namespace
