/*
 * Runs a table of texts through csvRecords() and compares the records it returns, covering quotes,
 * the different line ends, empty fields and lines, and input that stops early.
 */
#include "device/shell/net/CsvRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

struct CsvCase {
    const char* what;
    std::string text;
    Records records;
};

TEST(CsvRecords, SplitsFieldsAndRecordsAsTheRegistryListsWriteThem)
{
    // A line of commas has one field more than commas, so two commas give three empty fields,
    // while an empty line gives no record. Quotes make the difference at the end of the table: a
    // lone quote opens a field and yields a record with one empty field, but empty text yields
    // none.
    const CsvCase cases[] = {
        {"plain fields", "MA-L,00D0EF,IGT,RENO NV US\n", {{"MA-L", "00D0EF", "IGT", "RENO NV US"}}},
        {"a quoted field keeps its commas", "a,\"Polbina st., 3/1 Moscow\",c\n",
         {{"a", "Polbina st., 3/1 Moscow", "c"}}},
        {"doubled quotes are one quote", "\"The \"\"Best\"\" Co\",x\n", {{"The \"Best\" Co", "x"}}},
        {"a quoted field keeps its line breaks", "\"two\nlines\",x\ny\n", {{"two\nlines", "x"}, {"y"}}},
        {"CR LF ends a record", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a lone CR ends a record", "a\rb", {{"a"}, {"b"}}},
        {"no line break after the last record", "a,b", {{"a", "b"}}},
        {"empty lines are no records", "\n\r\na\n\n", {{"a"}}},
        {"empty fields", ",,\n\"\",x\n", {{"", "", ""}, {"", "x"}}},
        {"a quote inside an unquoted field is a character", "ab\"c,d\n", {{"ab\"c", "d"}}},
        {"text after a closing quote stays in the field", "\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"a quote that never closes runs to the end", "a,\"b,c\nd", {{"a", "b,c\nd"}}},
        {"a lone quote", "\"", {{""}}},
        {"nothing", "", {}},
    };
    for (const CsvCase& c : cases)
        EXPECT_EQ(csvRecords(c.text), c.records) << c.what;
}

} // namespace
