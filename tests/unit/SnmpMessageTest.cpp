// Requests as the browser puts them on the wire, and answers read by their structure.
#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "tests/support/SnmpTestBytes.h"

#include <gtest/gtest.h>

#include <string>

using namespace snmp_test;

namespace {

// The request-ids of the captures below.
constexpr std::uint32_t kCapturedRequestId = 0x01010103;
// One below the first id. The answers built further down carry it as the bytes 01 01 01 02.
constexpr std::uint32_t kCapturedFollowingId = 0x01010102;

// Takes the Object ID as arcs and encodes it here. The tests that already have encoded bytes call
// buildRequest() directly.
ByteVector request(std::string_view community, std::uint8_t tag, std::uint32_t requestId, const snmp::ObjectId& arcs)
{
    return snmp::buildRequest(community, tag, requestId, snmp::encodeObjectId(arcs));
}

// An empty list gives the MIB-II prefix itself, 1.3.6.1.2.1, which is a valid Object ID to ask
// for.
snmp::ObjectId underMib2(std::initializer_list<std::uint32_t> arcs)
{
    snmp::ObjectId all = snmp::kMib2Prefix;
    all.insert(all.end(), arcs);
    return all;
}

} // namespace

TEST(SnmpRequest, FirstRequestOfASingleFetchByteForByte)
{
    const ByteVector probe = request("mirlon", snmp::kTagGetNextRequest, kCapturedRequestId, underMib2({1, 1, 0}));
    // The lengths nest: 12 for the binding (0C), 14 for the list (0E), 28 for the PDU (1C) and 41
    // for the message (29), with two bytes of header before it.
    EXPECT_EQ(probe, hex("30 29 02 01 00 04 06 6D 69 72 6C 6F 6E A1 1C 02 04 01 01 01 03 02 01 00 02 01 00"
                         " 30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00"));
    EXPECT_EQ(probe.size(), 43u);

    ByteVector get = probe;
    // GetRequest and GetNextRequest differ in the PDU tag alone, A0 against A1. It stands at 13,
    // after 2 bytes of message header, 3 of version, 2 of community header and the 6 letters.
    get[13] = 0xA0;
    EXPECT_EQ(request("mirlon", snmp::kTagGetRequest, kCapturedRequestId, underMib2({1, 1, 0})), get);
}

TEST(SnmpRequest, SizesFollowCommunityAndObjectId)
{
    struct Case {
        std::string community;
        snmp::ObjectId arcs;
        std::size_t size; // 34 + K + n while every length fits one byte
    };
    // K is the community's length and n the bytes below the MIB-II prefix. The 34 are 29 bytes of
    // fixed parts and 5 of encoded prefix, so "community" with 1.1.0 gives 34 + 9 + 3 = 46. n
    // counts bytes, not arcs: 2.200 takes 1 + 2.
    const Case cases[] = {
        {"mirlon", underMib2({}), 40},
        {"mirlon", underMib2({2, 2}), 42},
        {"community", underMib2({1, 1, 0}), 46},
        {"", underMib2({1}), 35},
        {"mirlon", underMib2({2, 200}), 43}, // 200 takes two bytes
    };
    for (const Case& c : cases) {
        const ByteVector bytes = request(c.community, snmp::kTagGetNextRequest, kCapturedRequestId, c.arcs);
        // A wrong size ends the test before the offsets below are read.
        ASSERT_EQ(bytes.size(), c.size) << c.community << " " << snmp::formatDotted(c.arcs);
        // The message length leaves out its own tag and length byte.
        EXPECT_EQ(bytes[1], c.size - 2);
        EXPECT_EQ(bytes[6], c.community.size());
        // The PDU tag is at 7 + K and its length at 8 + K, so 9 + K bytes come before the content:
        // 43 - 9 - 6 = 28 for the request above.
        EXPECT_EQ(bytes[8 + c.community.size()], c.size - 9 - c.community.size()); // PDU length
    }
}

TEST(SnmpRequest, RequestFromAnAnswerCarriesItsObjectIdUnchanged)
{
    // 1.3.6.1.2.1.2.2.1.5.3 as an agent sent it: J = 10 content bytes, L = 29 + K + J.
    const ByteVector answered = hex("2B 06 01 02 01 02 02 01 05 03");
    // The encoded bytes go in as they came, without being decoded to arcs and encoded again. The
    // message length here is 43, which is 0x2B, the same byte that starts the Object ID.
    const ByteVector next = snmp::buildRequest("mirlon", snmp::kTagGetNextRequest, kCapturedFollowingId, answered);
    EXPECT_EQ(next, concat({hex("30 2B 02 01 00 04 06"), text("mirlon"),
                            hex("A1 1E 02 04 01 01 01 02 02 01 00 02 01 00 30 10 30 0E 06 0A"), answered, hex("05 00")}));
    EXPECT_EQ(next.size(), 29u + 6 + answered.size());
}

TEST(SnmpRequest, LongCommunityGetsLongFormLengthsAndReadsBack)
{
    // Anything over 127 bytes needs the long form. The community makes the message content 184
    // bytes, so its length is written 81 B8, and the community's own length is long too; the fixed
    // offsets of the tests above no longer apply.
    const std::string community(150, 'c');
    const ByteVector bytes = request(community, snmp::kTagGetNextRequest, kCapturedRequestId, underMib2({1}));
    EXPECT_EQ(bytes[1], 0x81);
    const auto message = snmp::parseMessage(bytes);
    ASSERT_TRUE(message);
    EXPECT_EQ(std::string(message->community.begin(), message->community.end()), community);
    EXPECT_EQ(message->pduTag, snmp::kTagGetNextRequest);
    EXPECT_EQ(message->requestId, 0x01010103);
    // The binding is optional, so this must hold before it is dereferenced.
    ASSERT_TRUE(message->carriesObjectId());
    EXPECT_EQ(snmp::decodeObjectId(message->binding->objectId), underMib2({1}));
    EXPECT_EQ(message->binding->valueTag, snmp::kTagNull);
}

TEST(SnmpAnswer, FieldsOfAWellFormedAnswer)
{
    // Kept in a variable, as the spans of the parsed message point into it.
    const ByteVector datagram = response(text("mirlon"), hex("01 01 01 02"), 0, hex("2B 06 01 02 01 01 05 00"), 0x04,
                                         text("far-host"));
    const auto message = snmp::parseMessage(datagram);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->version, 0);
    // Copied into a vector because spans have no == of their own.
    EXPECT_EQ(ByteVector(message->community.begin(), message->community.end()), text("mirlon"));
    EXPECT_EQ(message->pduTag, snmp::kTagGetResponse);
    EXPECT_EQ(message->requestId, 0x01010102);
    EXPECT_EQ(message->errorStatus, 0);
    ASSERT_TRUE(message->carriesObjectId());
    EXPECT_EQ(ByteVector(message->binding->objectId.begin(), message->binding->objectId.end()),
              hex("2B 06 01 02 01 01 05 00"));
    EXPECT_EQ(message->binding->valueTag, 0x04);
    EXPECT_EQ(ByteVector(message->binding->value.begin(), message->binding->value.end()), text("far-host"));
}

TEST(SnmpAnswer, BytesOf0x2BBeforeTheBindingDoNotMislead)
{
    // A "+" in the community, a request-id byte of 0x2B, and a message length of 43 all come
    // before the Object ID; a scan for the first 0x2B would take any of them for its start.
    struct Case {
        const char* name;
        ByteVector community;
        ByteVector requestId;
    };
    // "+" is 0x2B, the second row has that byte inside the request-id, and in the third the
    // community's length byte is 43, again 0x2B. The right Object ID can only be found by stepping
    // from element to element by their lengths.
    const Case cases[] = {
        {"plus in community", text("pub+lic"), hex("01 01 01 02")},
        {"request-id byte", text("mirlon"), hex("01 2B 01 02")},
        {"community of 43 bytes", text(std::string(43, 'x')), hex("01 01 01 02")},
    };
    for (const Case& c : cases) {
        // The message's spans point into the datagram, which must outlive them.
        const ByteVector datagram = response(c.community, c.requestId, 0, hex("2B 06 01 02 01 01 03 00"), 0x43, hex("01 02 03"));
        const auto message = snmp::parseMessage(datagram);
        ASSERT_TRUE(message) << c.name;
        ASSERT_TRUE(message->carriesObjectId()) << c.name;
        // Comparing the whole decoded name shows that the start and the end were both found.
        EXPECT_EQ(snmp::formatDotted(*snmp::decodeObjectId(message->binding->objectId)), "1.3.6.1.2.1.1.3.0") << c.name;
        EXPECT_EQ(message->binding->valueTag, 0x43) << c.name;
        EXPECT_EQ(message->binding->value.size(), 3u) << c.name;
    }
}

TEST(SnmpAnswer, LongFormLengthsAreRead)
{
    // Every length from the value outward takes the 0x81 form.
    const auto long81 = [](std::uint8_t tag, const ByteVector& content) {
        // 0x81 announces one length byte, so the content must not exceed 255 bytes; the cast would
        // cut a larger size.
        return concat({ByteVector{tag, 0x81, static_cast<std::uint8_t>(content.size())}, content});
    };
    // 200 bytes pass 127 at the innermost level and still leave the outermost length at 245. More
    // than ten further bytes would no longer fit the 0x81 form.
    const ByteVector value(200, 'v');
    const ByteVector binding = long81(0x30, concat({tlv(0x06, hex("2B 06 01 02 01 01 01 00")), long81(0x04, value)}));
    const ByteVector pdu = concat({tlv(0x02, hex("01 01 01 02")), tlv(0x02, {0}), tlv(0x02, {0}), long81(0x30, binding)});
    const ByteVector datagram = long81(0x30, concat({tlv(0x02, {0}), tlv(0x04, text("mirlon")), long81(0xA2, pdu)}));
    ASSERT_EQ(datagram[1], 0x81);

    const auto parsed = snmp::parseMessage(datagram);
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(parsed->carriesObjectId());
    EXPECT_EQ(ByteVector(parsed->binding->value.begin(), parsed->binding->value.end()), value);
    // The cuts also fall between an 0x81 and the length byte it announces.
    for (std::size_t size = 0; size < datagram.size(); ++size)
        EXPECT_FALSE(snmp::parseMessage(ByteVector(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(size))));
}

TEST(SnmpAnswer, ErrorAnswersAndEmptyListsAreReadAsSuch)
{
    // Status 2 with a NULL value: an error answer is a well-formed message, and the status is left
    // for the caller to judge.
    const ByteVector errorAnswer = response(text("mirlon"), hex("01 01 01 02"), 2, hex("2B 06 01 02 01 5C 01 02 02 00"),
                                           0x05, {});
    const auto noSuchName = snmp::parseMessage(errorAnswer);
    ASSERT_TRUE(noSuchName);
    EXPECT_EQ(noSuchName->errorStatus, 2);

    // The binding list has length 0. The message parses but has no binding, so callers have to ask
    // carriesObjectId() before they use one.
    const ByteVector emptyList = tlv(0x30, concat({tlv(0x02, {0}), tlv(0x04, text("mirlon")),
                                                   tlv(0xA2, concat({tlv(0x02, hex("01 01 01 02")), tlv(0x02, {0}),
                                                                     tlv(0x02, {0}), tlv(0x30, {})}))}));
    const auto empty = snmp::parseMessage(emptyList);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->binding);
    EXPECT_FALSE(empty->carriesObjectId());

    // A name that is not an OBJECT IDENTIFIER names nothing.
    const ByteVector oddName = tlv(0x30, concat({tlv(0x02, {0}), tlv(0x04, text("mirlon")),
                                                 tlv(0xA2, concat({tlv(0x02, hex("01 01 01 02")), tlv(0x02, {0}),
                                                                   tlv(0x02, {0}),
                                                                   tlv(0x30, tlv(0x30, concat({tlv(0x04, text("x")),
                                                                                               tlv(0x05, {})})))}))}));
    const auto odd = snmp::parseMessage(oddName);
    // The structure is sound, so the message itself is accepted; only carriesObjectId() tells that
    // the name, tagged 0x04, is of no use.
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->carriesObjectId());
}

TEST(SnmpAnswer, EveryTruncatedPrefixFailsCleanly)
{
    // The three differ in where a cut can fall: a plain answer, one with a two-byte arc (81 48 is
    // 200) and a six-byte value, and one whose community of 130 bytes brings long-form lengths.
    const ByteVector answers[] = {
        response(text("mirlon"), hex("01 01 01 02"), 0, hex("2B 06 01 02 01 01 01 00"), 0x04, text("Linux 6.1")),
        response(text("pub+lic"), hex("01 2B 01 03"), 0, hex("2B 06 01 02 01 02 02 01 06 81 48"), 0x04,
                 hex("02 00 00 00 00 0A")),
        snmp::buildRequest(std::string(130, 'c'), snmp::kTagGetResponse, 0x01010102, hex("2B 06 01 02 01 01 03 00")),
    };
    for (const ByteVector& whole : answers) {
        // The whole must parse, or the refusals below would prove nothing about the cut.
        ASSERT_TRUE(snmp::parseMessage(whole));
        for (std::size_t size = 0; size < whole.size(); ++size) {
            // A copy of exactly `size` bytes: reading past it shows under the sanitizers.
            const ByteVector prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            EXPECT_FALSE(snmp::parseMessage(prefix)) << "prefix of " << size << " of " << whole.size() << " bytes";
        }
    }
}

TEST(SnmpAnswer, MalformedStructuresAreRefused)
{
    // 44 bytes long, with a value of one byte as the last; the offsets below hold for just this
    // community, request-id and Object ID.
    const ByteVector good = response(text("mirlon"), hex("01 01 01 02"), 0, hex("2B 06 01 02 01 01 01 00"), 0x04, text("x"));
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t byte;
    };
    // Offsets into `good`: 30 L | 02 01 00 | 04 06 mirlon | A2 L | 02 04 id | 02 01 00 | 02 01 00 |
    // 30 L | 30 L | 06 08 ... | 04 01 x
    const Case cases[] = {
        {"message is not a SEQUENCE", 0, 0x31},
        {"indefinite message length", 1, 0x80},
        {"version is not an INTEGER", 2, 0x04},
        {"community is not an OCTET STRING", 5, 0x02},
        {"community overruns the message", 6, 0x7F},
        {"PDU is not context-specific", 13, 0x30},
        {"request-id is not an INTEGER", 15, 0x04},
        {"request-id overruns the PDU", 16, 0x40},
        {"binding list is not a SEQUENCE", 27, 0x31},
        {"binding overruns its list", 30, 0x20},
        {"value overruns the binding", 42, 0x05},
        {"multi-byte tag", 41, 0x1F},
        {"length of five bytes", 1, 0x85},
    };
    // One byte is changed in a fresh copy each time, so a refusal comes from that byte alone. The
    // value's length, for example, goes from 1 to 5 at offset 42 with a single byte left, and 0x1F
    // at 41 sets all five low bits of the tag, which announces a tag of several bytes.
    for (const Case& c : cases) {
        ByteVector bad = good;
        ASSERT_LT(c.offset, bad.size()) << c.name;
        bad[c.offset] = c.byte;
        EXPECT_FALSE(snmp::parseMessage(bad)) << c.name;
    }
}

TEST(SnmpAnswer, BytesAfterTheMessageAreIgnored)
{
    ByteVector datagram = response(text("mirlon"), hex("01 01 01 02"), 0, hex("2B 06 01 02 01 01 01 00"), 0x02, hex("05"));
    // The message's own length decides where it ends. A datagram shorter than that length is
    // refused, a longer one is read up to it.
    datagram.resize(datagram.size() + 1024, 0); // a zero-filled receive buffer
    const auto message = snmp::parseMessage(datagram);
    ASSERT_TRUE(message);
    // The value keeps the one byte its length gives and takes none of the zeros that follow.
    EXPECT_EQ(message->binding->value.size(), 1u);
}
