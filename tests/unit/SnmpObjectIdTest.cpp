// The Object ID the user types, and Object IDs in base 128 both ways.
#include "device/info/SnmpObjectId.h"
#include "tests/support/SnmpTestBytes.h"

#include <gtest/gtest.h>

using namespace snmp_test;

// Both functions read the same text independently, so each row checks that they agree on which
// pieces count. A single fetch is expected where the last counted arc is 0: "1.0." qualifies
// because the final empty piece is dropped, while "" has no arc at all. An empty piece elsewhere
// stays and reads as 0, so ".1" gives {0, 1}. 99999999999 stops at 4294967295; wrapping at 32 bits
// would give 1215752191.
TEST(EnteredObjectId, SplitIntoComponents)
{
    struct Case {
        const char* text;
        snmp::ObjectId arcs;
        bool singleFetch;
    };
    const Case cases[] = {
        {"", {}, false},
        {"1", {1}, false},
        {"1.1.0", {1, 1, 0}, true},
        {"2.2", {2, 2}, false},
        {"1.1.", {1, 1}, false}, // a final empty piece does not count
        {"1.0.", {1, 0}, true},
        {"0", {0}, true},
        {".1", {0, 1}, false},
        {"1..2", {1, 0, 2}, false},
        {"1.x.0", {1, 0, 0}, true}, // no digits read as 0
        {"7a.3b", {7, 3}, false},   // leading digits only
        {"1.1.00", {1, 1, 0}, true},
        {"300.200", {300, 200}, false},
        {"99999999999", {4294967295u}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snmp::parseEnteredObjectId(c.text), c.arcs) << '"' << c.text << '"';
        EXPECT_EQ(snmp::isSingleFetch(c.text), c.singleFetch) << '"' << c.text << '"';
    }
}

// The first two arcs share one sub-identifier, 40 * first + second: {1, 3} gives 43, or 2B, and
// {2, 999} gives 1079 = 8 * 128 + 55, or 88 37. The high bit marks each byte but the last of an
// arc, so 200 = 1 * 128 + 72 becomes 81 48.
TEST(ObjectIdEncoding, Base128BothWays)
{
    struct Case {
        snmp::ObjectId arcs;
        ByteVector content;
    };
    const Case cases[] = {
        {{1, 3, 6, 1, 2, 1}, hex("2B 06 01 02 01")},
        {{1, 3, 6, 1, 2, 1, 1, 1, 0}, hex("2B 06 01 02 01 01 01 00")},
        {{1, 3, 6, 1, 2, 1, 2, 127}, hex("2B 06 01 02 01 02 7F")},
        {{1, 3, 6, 1, 2, 1, 2, 128}, hex("2B 06 01 02 01 02 81 00")},
        {{1, 3, 6, 1, 2, 1, 2, 200}, hex("2B 06 01 02 01 02 81 48")},
        {{1, 3, 6, 1, 2, 1, 2, 16383}, hex("2B 06 01 02 01 02 FF 7F")},
        {{1, 3, 6, 1, 2, 1, 2, 16384}, hex("2B 06 01 02 01 02 81 80 00")},
        {{1, 3, 6, 1, 2, 1, 4294967295u}, hex("2B 06 01 02 01 8F FF FF FF 7F")},
        {{1, 3, 6, 1, 4, 1, 8072}, hex("2B 06 01 04 01 BF 08")},
        {{2, 999}, hex("88 37")},
        {{0, 0}, hex("00")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snmp::encodeObjectId(c.arcs), c.content) << snmp::formatDotted(c.arcs);
        EXPECT_EQ(snmp::decodeObjectId(c.content), c.arcs) << snmp::formatDotted(c.arcs);
    }
}

TEST(ObjectIdEncoding, MalformedContentDecodesToNothing)
{
    // 90 80 80 80 00 carries 16 * 128^4 = 2^32, one more than the largest arc that the table above
    // round-trips.
    const ByteVector cases[] = {
        {},                                      // no sub-identifier at all
        hex("2B 06 81"),                         // ends inside an arc
        hex("2B 90 80 80 80 00"),                // an arc of 2^32 does not fit
        hex("2B FF FF FF FF FF FF FF FF FF 7F"), // far beyond 32 bits
    };
    for (const ByteVector& content : cases)
        EXPECT_FALSE(snmp::decodeObjectId(content)) << content.size() << " bytes";
}

TEST(ObjectIdEncoding, FormatAndPrefix)
{
    const snmp::ObjectId sysDescr{1, 3, 6, 1, 2, 1, 1, 1, 0};
    EXPECT_EQ(snmp::formatDotted(sysDescr), "1.3.6.1.2.1.1.1.0");
    // The second argument is the number of leading arcs to leave out: six of the nine go, three
    // remain.
    EXPECT_EQ(snmp::formatDotted(sysDescr, 6), "1.1.0");
    EXPECT_EQ(snmp::formatDotted(snmp::kMib2Prefix, 6), "");
    EXPECT_TRUE(snmp::startsWith(sysDescr, snmp::kMib2Prefix));
    EXPECT_FALSE(snmp::startsWith({1, 3, 6, 1, 4, 1}, snmp::kMib2Prefix));
    // An ID shorter than the prefix must fail even though all its arcs match.
    EXPECT_FALSE(snmp::startsWith({1, 3, 6}, snmp::kMib2Prefix));
}
