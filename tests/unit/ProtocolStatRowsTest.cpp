/*
 * Checks how the records of protocol counters become rows of description and value. The numbered
 * helper fills a record with consecutive numbers, a rows function such as ipRows turns it into a
 * table, and expectRows compares the size and the listed rows. Further tests vary the two TCP
 * fields whose texts need care and ask for the rows of no protocol at all. No test here reads the
 * counters of the machine, so the expected texts are fixed.
 */
#include "device/info/ProtocolStatRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Every counter of a record gets its own value, first + its position, so a row that reads the
// wrong counter shows the wrong number.
template <typename Record>
Record numbered(std::uint32_t first)
{
    // The array below has to cover the record exactly, as memcpy takes sizeof record bytes from
    // it. A record whose size is no multiple of four would be read past the array's end.
    static_assert(sizeof(Record) % sizeof(std::uint32_t) == 0);
    std::uint32_t counters[sizeof(Record) / sizeof(std::uint32_t)];
    for (std::uint32_t i = 0; i < std::size(counters); ++i)
        counters[i] = first + i;
    Record record;
    // Copying bytes fills the fields in declaration order without naming them; with first = 100
    // the third counter becomes 102. This holds only while a record consists of 32-bit counters
    // alone, so a field of another width would shift the numbers after it.
    std::memcpy(&record, counters, sizeof record);
    return record;
}

// Here row is the index into the table, counted from 0, and must stay below the count given to
// expectRows.
struct RowCase {
    int row;
    const char* description;
    const char* value;
};

void expectRows(const std::vector<StatRow>& rows, std::size_t count, std::initializer_list<RowCase> cases,
                const char* protocol)
{
    // The size is checked first because the loop indexes without a bounds check. A failed ASSERT
    // leaves only this function, so the caller still goes on to the next protocol.
    ASSERT_EQ(rows.size(), count) << protocol;
    for (const auto& c : cases) {
        EXPECT_EQ(rows[static_cast<std::size_t>(c.row)].description, c.description) << protocol << " row " << c.row;
        EXPECT_EQ(rows[static_cast<std::size_t>(c.row)].value, c.value) << protocol << " row " << c.row;
    }
}

} // namespace

// Descriptions are compared to the letter, including the blank at the end of "time-out algorithm "
// and "cumulative connections ". Inserting, dropping or swapping a counter in a record or a table
// shows up as a wrong number beside a known description.
TEST(ProtocolStatRows, EachTableNamesItsCountersInRecordOrder)
{
    expectRows(ipRows(numbered<platform::MibIpStats>(100)), 23,
               {{0, "IP forwarding", "100"},
                {1, "default time-to-live", "101"},
                {2, "datagrams received", "102"},
                {3, "received header errors", "103"},
                {4, "received address errors", "104"},
                {5, "datagrams forwarded", "105"},
                {6, "datagrams with unknown protocol", "106"},
                {7, "received datagrams discarded", "107"},
                {8, "received datagrams delivered", "108"},
                {9, "sent datagrams", "109"},
                {10, "routing discards", "110"},
                {11, "sent datagrams discarded", "111"},
                {12, "no route", "112"},
                {13, "datagrams all frags didn't arrive", "113"},
                {14, "datagrams requiring reassembly", "114"},
                {15, "successful reassemblies", "115"},
                {16, "failed reassemblies", "116"},
                {17, "successful fragmentations", "117"},
                {18, "failed fragmentations", "118"},
                {19, "datagrams fragmented", "119"},
                {20, "number of interfaces", "120"},
                {21, "number of IP address", "121"},
                {22, "number of routes in rtable", "122"}},
               "IP");
    // Starting at 4 gives the algorithm field a value that has a name, so row 0 shows a text in
    // place of the number. The other fourteen rows run from 5 to 18.
    expectRows(tcpRows(numbered<platform::MibTcpStats>(4)), 15,
               {{0, "time-out algorithm ", "Van Jacobson's Algorithm"},
                {1, "minimum time-out", "5"},
                {2, "maximum time-out", "6"},
                {3, "maximum connections", "7"},
                {4, "active opens", "8"},
                {5, "passive opens", "9"},
                {6, "failed attempts", "10"},
                {7, "established connections reset", "11"},
                {8, "established connections", "12"},
                {9, "segments received", "13"},
                {10, "segment sent", "14"},
                {11, "segments retransmitted", "15"},
                {12, "incoming errors", "16"},
                {13, "outgoing resets", "17"},
                {14, "cumulative connections ", "18"}},
               "TCP");
    expectRows(udpRows(numbered<platform::MibUdpStats>(7)), 5,
               {{0, "received datagrams", "7"},
                {1, "datagrams for which no port", "8"},
                {2, "errors on received datagrams", "9"},
                {3, "sent datagrams", "10"},
                {4, "number of entries in UDP listener table", "11"}},
               "UDP");
    // There are 27 rows for 26 counters, since row 13 is a heading with an empty value. Up to row
    // 12 the value equals the row; after the heading it is one less, so row 14 shows 13 and row 26
    // shows 25.
    expectRows(icmpRows(numbered<platform::MibIcmp>(0)), 27,
               {{0, "number of messages in", "0"},
                {1, "number of errors in", "1"},
                {2, "destination unreachable messages in", "2"},
                {3, "time-to-live exceeded messages in", "3"},
                {4, "parameter problem messages in", "4"},
                {5, "source quench messages in", "5"},
                {6, "redirection messages in", "6"},
                {7, "echo requests in", "7"},
                {8, "echo replies in", "8"},
                {9, "time-stamp requests in", "9"},
                {10, "time-stamp replies in", "10"},
                {11, "address mask requests in", "11"},
                {12, "address mask replies in", "12"},
                {13, "---- out ------", ""},
                {14, "number of messages out", "13"},
                {15, "number of errors out", "14"},
                {16, "destination unreachable messages out", "15"},
                {17, "time-to-live exceeded messages out", "16"},
                {18, "parameter problem messages out", "17"},
                {19, "source quench messages out", "18"},
                {20, "redirection messages out", "19"},
                {21, "echo requests out", "20"},
                {22, "echo replies out", "21"},
                {23, "time-stamp requests out", "22"},
                {24, "time-stamp replies out", "23"},
                {25, "address mask requests out", "24"},
                {26, "address mask replies out", "25"}},
               "ICMP");
}

// Algorithms 1 to 4 have names, and other values, here 0 and 5, give an empty text instead of a
// number. The connection limit is written as unsigned: 0x80000000 must come out as 2147483648 and
// not as a negative number. The two columns are independent and merely share a table.
TEST(ProtocolStatRows, ValueTexts)
{
    struct Case {
        std::uint32_t algorithm;
        std::uint32_t maxConn;
        const char* algorithmText;
        const char* maxConnText;
    };
    const Case cases[] = {
        {1, 0, "Other", "0"},
        {2, 1, "Constant Time-out", "1"},
        {3, 0x7FFFFFFFu, "MIL-STD-1778 Appendix B", "2147483647"},
        {4, 0xFFFFFFFFu, "Van Jacobson's Algorithm", "4294967295"}, // a dynamic limit
        {5, 0x80000000u, "", "2147483648"},
        {0, 65535, "", "65535"},
    };
    for (const auto& c : cases) {
        platform::MibTcpStats stats{};
        stats.dwRtoAlgorithm = c.algorithm;
        stats.dwMaxConn = c.maxConn;
        const auto rows = tcpRows(stats);
        EXPECT_EQ(rows[0].value, c.algorithmText) << c.algorithm;
        // The function is checked on its own as well as through row 0, so the table and the lookup
        // cannot drift apart.
        EXPECT_EQ(rtoAlgorithmText(c.algorithm), c.algorithmText) << c.algorithm;
        EXPECT_EQ(rows[3].value, c.maxConnText) << c.maxConn;
    }
}

TEST(ProtocolStatRows, NoProtocolShowsNothingAndReadsNothing)
{
    ProtocolStatRecords records;
    // The 9 is a mark: clearing or refilling the record would replace it, while an empty result
    // alone would not show that the record was left untouched.
    records.ip.dwNumIf = 9;
    EXPECT_TRUE(readProtocolRows(ShownProtocol::None, records).empty());
    EXPECT_EQ(records.ip.dwNumIf, 9u);
}
