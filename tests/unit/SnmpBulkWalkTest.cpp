// Version 2c on the wire: every type and exception of an answer, GetBulkRequest byte for byte,
// bulk answers cut anywhere, and how a walk reads them (snmpbulkwalk's rules).
#include "device/info/SnmpBulkWalk.h"
#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpValue.h"
#include "tests/support/SnmpTestBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace snmp_test;

namespace {

// Builds version 2c datagrams in memory from nested tag-length-value elements and compares what
// the snmp builders, parser, value renderer and walk judge make of them with fixed expectations.
// Object IDs start from the MIB-II prefix, binding() pairs one with a value, and v2cResponse()
// wraps the pairs into a whole message. bindingsOf() parses that message again, and its bindings
// go on to renderValue() or judgeWalkAnswer(). Parsed bindings point into the datagram, so the
// datagram has to live as long as they are read.
snmp::ObjectId mib2(std::initializer_list<std::uint32_t> below)
{
    snmp::ObjectId all = snmp::kMib2Prefix;
    all.insert(all.end(), below);
    return all;
}

ByteVector binding(const snmp::ObjectId& objectId, std::uint8_t tag, const ByteVector& value)
{
    return tlv(0x30, concat({tlv(0x06, snmp::encodeObjectId(objectId)), tlv(tag, value)}));
}

// A version 2c GetResponse with the bindings given.
ByteVector v2cResponse(const std::vector<ByteVector>& bindings, std::uint8_t errorStatus = 0)
{
    ByteVector list;
    for (const ByteVector& one : bindings)
        list = concat({list, one});
    // The request-id and an error-index of 0 are fixed; nothing in these tests matches an answer
    // to a request.
    ByteVector fields = concat({tlv(0x02, hex("01 02 03 04")), tlv(0x02, {errorStatus}), tlv(0x02, {0})});
    // The list, the PDU and the message can each pass 127 bytes, where a length no longer fits one
    // byte: the fourteen bindings of the type test take at least 16 bytes each, 224 in all.
    snmp::appendElement(fields, 0x30, list);
    ByteVector message = concat({tlv(0x02, {0x01}), tlv(0x04, text("public"))});
    snmp::appendElement(message, 0xA2, fields);
    ByteVector whole;
    snmp::appendElement(whole, 0x30, message);
    return whole;
}

// A datagram that does not parse fails the test and gives an empty list. EXPECT is used because an
// ASSERT cannot return from a function that has a result. The list is a copy, but its spans still
// point into `datagram`.
std::vector<snmp::VariableBinding> bindingsOf(const ByteVector& datagram)
{
    const auto message = snmp::parseMessage(datagram);
    EXPECT_TRUE(message.has_value());
    return message ? message->bindings : std::vector<snmp::VariableBinding>{};
}

} // namespace

TEST(SnmpBulkRequest, GetBulkRequestByteForByte)
{
    const ByteVector objectId = snmp::encodeObjectId(mib2({1}));
    // No non-repeaters and 25 repetitions, the 02 01 00 and 02 01 19 of the bytes below. The
    // lengths add up from the inside: 10 for the binding (0A), 12 for the list (0C), 26 for the
    // PDU (1A), 39 for the message (27).
    const ByteVector pdu = snmp::buildPdu(snmp::kTagGetBulkRequest, 0x01020304, 0, 25, {objectId});
    const ByteVector request = snmp::buildCommunityMessage(snmp::kVersion2c, "public", pdu);
    EXPECT_EQ(request, hex("30 27 02 01 01 04 06 70 75 62 6C 69 63 A5 1A 02 04 01 02 03 04 02 01 00 02 01 19"
                           " 30 0C 30 0A 06 06 2B 06 01 02 01 01 05 00"));
    // A bulk request has the layout of the other PDUs, so the same parser reads it; its two counts
    // come out in the fields that hold the error status and index of an answer.
    const auto read = snmp::parseMessage(request);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, snmp::kVersion2c);
    EXPECT_EQ(read->pduTag, snmp::kTagGetBulkRequest);
    EXPECT_EQ(read->errorStatus, 0); // non-repeaters
    EXPECT_EQ(read->errorIndex, 25); // max-repetitions
}

TEST(SnmpBulkRequest, IntegersTakeTheirShortestForm)
{
    struct Case {
        std::int64_t value;
        const char* bytes;
    };
    // The values sit where the length changes. 127 fits one byte, but 128 needs a leading 00,
    // since 80 alone would read as -128; likewise -129 needs FF 7F because 7F alone is positive.
    for (const Case& c : {Case{0, "02 01 00"}, Case{127, "02 01 7F"}, Case{128, "02 02 00 80"},
                          Case{255, "02 02 00 FF"}, Case{-1, "02 01 FF"}, Case{-129, "02 02 FF 7F"},
                          Case{65507, "02 03 00 FF E3"}, Case{0x7FFFFFFF, "02 04 7F FF FF FF"}}) {
        std::vector<std::uint8_t> out;
        snmp::appendInteger(out, c.value);
        EXPECT_EQ(out, hex(c.bytes)) << c.value;
        // Skips the tag and the length byte. The contents here are at most four bytes long, so the
        // length takes a single byte.
        EXPECT_EQ(snmp::decodeSigned(snmp::Bytes(out).subspan(2)), c.value);
    }
}

// Each type a version 2c agent may answer with, read from one bulk answer and shown as the row shows it.
TEST(SnmpBulkAnswer, EveryTypeAndExceptionIsReadAndShown)
{
    struct Case {
        const char* name;
        std::uint8_t tag;
        ByteVector content;
        std::string shown;
    };
    // Unsigned values with the top bit set carry a leading 00, so a Counter32 may take five bytes
    // and a Counter64 nine. In the Object ID, BF 08 is one arc: 63 * 128 + 8 = 8072.
    const Case cases[] = {
        {"INTEGER", 0x02, hex("FF 38"), "-200"},
        {"OCTET STRING", 0x04, text("eth0"), "eth0"},
        {"NULL", 0x05, {}, ""},
        {"OBJECT IDENTIFIER", 0x06, hex("2B 06 01 04 01 BF 08"), "1.3.6.1.4.1.8072"},
        {"IpAddress", 0x40, hex("C0 00 02 0A"), "192.0.2.10"},
        {"Counter32", 0x41, hex("00 FF FF FF FE"), "4294967294"},
        {"Gauge32", 0x42, hex("3B 9A CA 00"), "1000000000"},
        {"TimeTicks", 0x43, hex("01 00"), "256"},
        {"Opaque", 0x44, hex("9F 78 04"), "9F 78 04"},
        {"Counter64", 0x46, hex("00 FF FF FF FF FF FF FF FE"), "18446744073709551614"},
        {"Unsigned32", 0x47, hex("07"), "7"},
        {"noSuchObject", 0x80, {}, "No Such Object available on this agent at this OID"},
        {"noSuchInstance", 0x81, {}, "No Such Instance currently exists at this OID"},
        {"endOfMibView", 0x82, {}, "No more variables left in this MIB View (It is past the end of the MIB tree)"},
    };
    std::vector<ByteVector> bindings;
    // Each case gets a name of its own, 1.3.6.1.2.1.2.2.1.(i + 1).1, and keeps its place, so
    // read[i] belongs to cases[i].
    for (std::uint32_t i = 0; i < std::size(cases); ++i)
        bindings.push_back(binding(mib2({2, 2, 1, i + 1, 1}), cases[i].tag, cases[i].content));
    // The bindings point into the datagram, which must outlive them.
    const ByteVector response = v2cResponse(bindings);
    const auto read = bindingsOf(response);
    // Stops here on a wrong count, as the loop below indexes both lists.
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(read[i].valueTag, cases[i].tag) << cases[i].name;
        EXPECT_EQ(snmp::renderValue(read[i].valueTag, read[i].value), cases[i].shown) << cases[i].name;
        // The three exceptions are the last rows, from index 11 on. A new ordinary type has to go
        // before them and move this bound.
        EXPECT_EQ(snmp::isException(cases[i].tag), i >= 11) << cases[i].name;
    }
}

// A datagram cut at any byte is no message: nothing is read from it, and nothing past its end.
TEST(SnmpBulkAnswer, CutAtEveryPointIsNoMessage)
{
    std::vector<ByteVector> bindings;
    for (std::uint32_t i = 1; i <= 5; ++i)
        bindings.push_back(binding(mib2({2, 2, 1, 2, i}), 0x04, text("if" + std::to_string(i))));
    const ByteVector whole = v2cResponse(bindings);
    // The whole datagram is read first, so that a refusal below comes from the cut and not from a
    // badly built message.
    ASSERT_EQ(bindingsOf(whole).size(), 5u);
    // Runs from the empty datagram to one byte short of the whole.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const ByteVector cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(snmp::parseMessage(cut).has_value()) << "cut at " << size;
    }
}

TEST(SnmpBulkWalk, AnswersCutAfterAnyBindingGoOnFromTheLastOne)
{
    std::vector<snmp::ObjectId> objects;
    std::vector<ByteVector> bindings;
    for (std::uint32_t i = 1; i <= 6; ++i) {
        objects.push_back(mib2({1, i, 0}));
        bindings.push_back(binding(objects.back(), 0x02, {static_cast<std::uint8_t>(i)}));
    }
    // Subtree and starting point are the same Object ID, as on the first request of a walk.
    const snmp::ObjectId root = mib2({1});
    // An agent may give fewer repetitions than asked: each count is a step from its last object.
    for (std::size_t count = 1; count <= bindings.size(); ++count) {
        const std::vector<ByteVector> part(bindings.begin(), bindings.begin() + static_cast<std::ptrdiff_t>(count));
        // The datagram is a temporary that lives to the end of this statement, long enough for the
        // call; what the verdict hands back must not point into it.
        const auto verdict = snmp::judgeWalkAnswer(root, root, bindingsOf(v2cResponse(part)));
        EXPECT_EQ(verdict.next, snmp::WalkVerdict::Next::GoOn) << count;
        // Must hold before back() is called. With count = 3 the last row reads "1.3.0", the name
        // without its MIB-II prefix, and the walk goes on from objects[2].
        ASSERT_EQ(verdict.rows.size(), count);
        EXPECT_EQ(verdict.rows.back().objectIdText, "1." + std::to_string(count) + ".0");
        EXPECT_EQ(verdict.nextFrom, objects[count - 1]);
    }
    // An answer without bindings gives no Object ID to go on from, so it has a result of its own
    // instead of GoOn.
    const auto none = snmp::judgeWalkAnswer(root, root, {});
    EXPECT_EQ(none.next, snmp::WalkVerdict::Next::NothingNamed);
    EXPECT_TRUE(none.rows.empty());
}

TEST(SnmpBulkWalk, EndsAsSnmpbulkwalkEnds)
{
    const snmp::ObjectId root = mib2({1});
    const ByteVector inside1 = binding(mib2({1, 5, 0}), 0x04, text("far"));
    const ByteVector inside2 = binding(mib2({1, 6, 0}), 0x04, text("rack"));
    struct Case {
        const char* name;
        std::vector<ByteVector> answer;
        snmp::WalkVerdict::Next next;
        std::size_t rows;
        std::string message;
    };
    // Judging stops at the first binding that ends the walk. One outside the subtree is not shown,
    // so inside2 after it is not counted; an exception or a name that does not increase is shown
    // first. endOfMibView repeats the name before it and still ends as Exception, so exceptions
    // are judged before the order. The root itself counts as outside: only names below it belong
    // to the walk.
    const Case cases[] = {
        {"the next group ends the subtree", {inside1, binding(mib2({2, 1, 0}), 0x02, {2}), inside2},
         snmp::WalkVerdict::Next::LeftSubtree, 1, ""},
        {"beyond MIB-II", {inside1, binding({1, 3, 6, 1, 4, 1, 1}, 0x02, {2})}, snmp::WalkVerdict::Next::LeftSubtree, 1, ""},
        {"endOfMibView is shown and ends", {inside1, binding(mib2({1, 5, 0}), 0x82, {}), binding(mib2({1, 5, 0}), 0x82, {})},
         snmp::WalkVerdict::Next::Exception, 2, ""},
        {"noSuchObject is shown and ends", {binding(mib2({1, 9}), 0x80, {})}, snmp::WalkVerdict::Next::Exception, 1, ""},
        {"standing still", {inside1, inside1}, snmp::WalkVerdict::Next::NotIncreasing, 2,
         "OID not increasing: 1.3.6.1.2.1.1.5.0 >= 1.3.6.1.2.1.1.5.0"},
        {"going back", {inside2, inside1}, snmp::WalkVerdict::Next::NotIncreasing, 2,
         "OID not increasing: 1.3.6.1.2.1.1.6.0 >= 1.3.6.1.2.1.1.5.0"},
        {"the root itself", {binding(root, 0x02, {1})}, snmp::WalkVerdict::Next::LeftSubtree, 0, ""},
    };
    for (const Case& c : cases) {
        const auto verdict = snmp::judgeWalkAnswer(root, root, bindingsOf(v2cResponse(c.answer)));
        EXPECT_EQ(verdict.next, c.next) << c.name;
        EXPECT_EQ(verdict.rows.size(), c.rows) << c.name;
        EXPECT_EQ(verdict.message, c.message) << c.name;
    }
    // An answer before the Object ID asked, even inside the subtree, is not a step forward.
    const auto behind = snmp::judgeWalkAnswer(root, mib2({1, 6, 0}), bindingsOf(v2cResponse({inside1})));
    // 1.5.0 lies below the root but before the 1.6.0 asked, so the first binding is already
    // compared with the Object ID of the request.
    EXPECT_EQ(behind.next, snmp::WalkVerdict::Next::NotIncreasing);
    EXPECT_EQ(behind.rows.size(), 1u) << "shown, then judged";
    // An exception carries no content, so the row's text has to come from its tag.
    const auto shown = snmp::judgeWalkAnswer(root, root, bindingsOf(v2cResponse({inside1, binding(mib2({1, 5, 0}), 0x82, {})})));
    EXPECT_EQ(shown.rows.back().valueText,
              "No more variables left in this MIB View (It is past the end of the MIB tree)");
}

// The budget is divided by the second argument: 1280 / 40 = 32. A quotient of 0 is raised to 1, so
// that a walk can still advance; 0 as divisor gives the maximum, and so does 5, whose quotient is
// 256.
TEST(SnmpBulkWalk, RepetitionsFitTheBudget)
{
    EXPECT_EQ(snmp::repetitionsToFit(1280, 40), 32);
    EXPECT_EQ(snmp::repetitionsToFit(1280, 2000), 1);
    EXPECT_EQ(snmp::repetitionsToFit(1280, 0), snmp::kMaxRepetitions);
    EXPECT_EQ(snmp::repetitionsToFit(1280, 5), snmp::kMaxRepetitions);
}
