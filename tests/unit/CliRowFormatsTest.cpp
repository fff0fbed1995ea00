/*
 * Checks the text that result rows become as JSON, CSV and plain lines. The same awkward texts go
 * through the JSON and CSV writers and are read back, JSON by parseJsonObject and CSV by the small
 * reader defined here, so escaping is judged by what a reader gets. The RowOutput tests then write
 * to a stream in memory and compare every byte, with jsonObject supplying the expected lines for
 * the large run.
 */
#include "device/results/CsvText.h"
#include "device/results/JsonText.h"
#include "device/cli/RowOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Texts that break naive writers: quotes, separators, line ends, non-ASCII (valid UTF-8 and a lone
// Latin-1 byte), control bytes and NUL.
const std::vector<std::string> kAwkwardTexts{
    "plain",
    "say \"hi\"",
    "a,b",
    "two\nlines",
    "cr\rlf\r\n",
    "tab\there",
    "back\\slash",
    "caf\xC3\xA9",          // UTF-8
    "caf\xE9",              // Latin-1
    std::string("nul\0byte", 8),
    "\x01\x1F\x7F",
    "",
};

// A line feed inside a text must be escaped, as each row is one line of output and a raw one would
// split it.
TEST(CliJson, AwkwardTextsRoundTripThroughOneLine)
{
    for (const std::string& text : kAwkwardTexts) {
        const RowFields fields{{"type", std::string("row")}, {"host", text}, {"n", std::int64_t{-42}},
                               {"ok", true}, {"none", nullptr}, {"list", std::vector<std::string>{text, "x"}}};
        const std::string line = jsonObject(fields);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        for (const char c : line)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << "raw control byte in " << line;
        const auto back = parseJsonObject(line);
        ASSERT_TRUE(back) << line;
        RowFields expected = fields;
        // Positions 1 and 5 are "host" and "list" in `fields` above and have to follow it if its
        // order changes. Text that was not UTF-8 comes back converted, so the lone byte E9 is
        // expected as C3 A9.
        std::get<std::string>(expected[1].value) = utf8Text(text);
        std::get<std::vector<std::string>>(expected[5].value)[0] = utf8Text(text);
        EXPECT_EQ(*back, expected) << line;
    }
}

TEST(CliJson, BytesThatAreNoUtf8AreReadAsLatin1)
{
    EXPECT_EQ(jsonString("caf\xE9"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(jsonString("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
    // None of the three bytes is kept as it was: ED, A0 and 80 are each read as one Latin-1
    // character and become C3 AD, C2 A0 and C2 80.
    EXPECT_EQ(jsonString("\xED\xA0\x80"), "\"\xC3\xAD\xC2\xA0\xC2\x80\""); // a surrogate is no UTF-8
    EXPECT_EQ(jsonString(std::string("\0\x1F\x7F", 3)), "\"\\u0000\\u001f\\u007f\"");
}

// The refused texts include a trailing comma, a nested object, words after the closing brace, half
// a surrogate pair, a raw line feed in a string, and a list of numbers, since lists hold only
// strings.
TEST(CliJson, RefusesWhatIsNoFlatObject)
{
    for (const char* text : {"", "[]", "{", "{\"a\":1,}", "{\"a\":{}}", "{\"a\":1} x", "{\"a\":\"\\ud800\"}",
                             "{\"a\":\"raw\nline\"}", "{a:1}", "{\"a\":[1]}"})
        EXPECT_FALSE(parseJsonObject(text)) << text;
    // The escapes d83d and de00 form one pair, 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is
    // F0 9F 98 80 in UTF-8. The escaped slash comes back as a plain one.
    const auto decoded = parseJsonObject("{ \"a\" : \"\\u00e9\\ud83d\\ude00\\/\" }");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::get<std::string>((*decoded)[0].value), "\xC3\xA9\xF0\x9F\x98\x80/");
}

// A reader of RFC 4180 records, to check what the writer wrote.
std::vector<std::vector<std::string>> readCsv(const std::string& text)
{
    // Starts with one record holding one empty field, so back().back() is valid from the first
    // character on.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote has to be tried before a closing one: "a""b" in quotes reads as a"b,
            // while the other order would end the field after a.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                records.back().back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                records.back().back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.emplace_back(1);
            ++i;
        } else {
            records.back().back().push_back(c);
        }
    }
    // The record removed is the empty one begun by the last line end. Text without a final CR LF
    // would lose its last real record here.
    records.pop_back(); // after the last CR LF
    return records;
}

TEST(CliCsv, EveryRecordHasTheHeadersFieldsWhateverItsTexts)
{
    const std::vector<std::string> header{"type", "host", "rtt", "alive", "addresses"};
    std::string text = csvRecord(header);
    for (const std::string& awkward : kAwkwardTexts)
        text += csvRow(header, {{"type", std::string("row")}, {"host", awkward}, {"rtt", nullptr}, {"alive", false},
                                {"addresses", std::vector<std::string>{awkward, "b"}}});
    // A row that lacks most of the header's fields still has to fill every column.
    text += csvRow(header, {{"host", std::string("missing fields")}});
    const auto records = readCsv(text);
    // The two extra records are the header and the row with missing fields. The header is record
    // 0, hence the i + 1 below.
    ASSERT_EQ(records.size(), kAwkwardTexts.size() + 2);
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].size(), header.size()) << i;
    for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
        EXPECT_EQ(records[i + 1][1], utf8Text(kAwkwardTexts[i]));
        EXPECT_EQ(records[i + 1][2], "");
        EXPECT_EQ(records[i + 1][3], "false");
        EXPECT_EQ(records[i + 1][4], utf8Text(kAwkwardTexts[i]) + " b");
    }
    EXPECT_EQ(csvField("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(csvField("plain"), "plain");
}

TEST(CliRowOutput, TextAndResultFileHoldTheWindowsLinesJsonLinesEveryRow)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    // The scope ends `output` before its stream is closed. The buffer and size of open_memstream
    // are valid only after a flush or close, and the buffer is the caller's to free.
    std::FILE* out = open_memstream(&buffer, &size);
    {
        RowOutput output(out, OutputFormat::Text, {"type"}, ResultFileKind::NetworkScan);
        output.row({{"1", "192.0.2.1", "---", "---", "down"}, {{"type", std::string("row")}}, true});
        output.row({{}, {{"type", std::string("row")}}, false}); // not shown by the window
        output.summary({"scan", RunEnd::Done, "", 2, 1, 0});
        output.flush();
    }
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, size), "1 192.0.2.1 --- --- down\n");
    std::free(buffer);

    // No flush is called in this half, so the lines must have reached the stream by the time
    // `output` is gone. The loss of 75 comes from 4 sent and 1 received: 3 of 4 are missing.
    out = open_memstream(&buffer, &size);
    {
        RowOutput output(out, OutputFormat::JsonLines, {"type"}, ResultFileKind::NetworkScan);
        output.row({{}, {{"type", std::string("row")}}, false});
        output.summary({"scan", RunEnd::Interrupted, "", 1, 4, 1});
    }
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, size), "{\"type\":\"row\"}\n"
                                         "{\"type\":\"summary\",\"tool\":\"scan\",\"end\":\"interrupted\",\"error\":null,"
                                         "\"rows\":1,\"xmt\":4,\"rcv\":1,\"loss\":75}\n");
    std::free(buffer);
}

// Lines gather in one buffer and leave in large pieces: many rows of every awkward text, the
// worst cases of escaping (every byte a control byte, every byte Latin-1) among them, come out
// as the lines one at a time would be, whether the pieces were written by the rows themselves
// or by a flush between them.
TEST(CliRowOutput, GatheredJsonLinesAreTheLinesOneAtATime)
{
    std::vector<std::string> texts = kAwkwardTexts;
    // As JSON, each byte 01 takes six characters, so this text grows from 3000 to 18000 bytes; the
    // next two double to 6000.
    texts.push_back(std::string(3000, '\x01'));
    texts.push_back(std::string(3000, '\xE9'));
    texts.push_back(std::string(3000, '"'));
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    std::string expected;
    {
        RowOutput output(out, OutputFormat::JsonLines, {}, ResultFileKind::NetworkScan);
        // The 15 texts come round 200 times each, and seq runs from -1500 to 1499, so negative
        // numbers and zero are written too.
        for (int i = 0; i < 3000; ++i) {
            const std::string& text = texts[static_cast<std::size_t>(i) % texts.size()];
            const RowFields fields{{"seq", std::int64_t{i} - 1500}, {"host", text}, {"mac", nullptr},
                                   {"alive", i % 2 == 0}, {"addresses", std::vector<std::string>{text, "", text}}};
            output.row({{}, fields, false});
            expected += jsonObject(fields) + "\n";
            // One flush in the middle of the run leaves the buffer part filled at an arbitrary
            // row, and no line may be lost or doubled there.
            if (i == 1234)
                output.flush();
        }
        output.summary({"scan", RunEnd::Done, "", 3000, std::nullopt, std::nullopt});
        expected += jsonObject(summaryFields({"scan", RunEnd::Done, "", 3000, std::nullopt, std::nullopt})) + "\n";
    }
    std::fclose(out);
    EXPECT_GT(size, std::size_t{1} << 21); // past the gathering buffer, more than once
    EXPECT_EQ(std::string(buffer, size), expected);
    std::free(buffer);
    EXPECT_EQ(jsonString(std::string(2, '\x01')), "\"\\u0001\\u0001\"");
}

} // namespace
