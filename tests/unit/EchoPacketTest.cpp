// Echo messages as bytes, and which incoming packets answer the request that waits.
#include "platform/icmp/IcmpEchoFilter.h"
#include "platform/icmp/IcmpEchoPacket.h"
#include "tests/support/ControlMessage.h"
#include "tests/support/FilteredSocketPair.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
// After time.h: the error queue's timestamps need its timespec.
#include <linux/errqueue.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::EchoMatch;
using Bytes = std::vector<std::uint8_t>;

// Copies the octets in the order they are written, so the value is in network byte order on any
// host. It can therefore be copied into a header unchanged and compared with sin_addr.s_addr.
std::uint32_t address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

const std::uint32_t kClient = address(192, 0, 2, 10);
// The target is in another block than the client and the router, and errors come from the router,
// so a test can tell the sender of an answer from the destination of the request.
const std::uint32_t kTarget = address(203, 0, 113, 10);
const std::uint32_t kRouter = address(192, 0, 2, 1);
// The two bytes of the identifier differ, as do those of the sequence number, so a swapped byte
// order would fail the tests.
constexpr std::uint16_t kId = 0x1234;
constexpr std::uint16_t kSeq = 0x0102;

// Builds an IPv4 header without options, 20 bytes long, and puts the payload behind it. The header
// checksum stays zero, so code that reads these packets cannot depend on it. Protocol 1 is ICMP.
Bytes ipPacket(std::uint32_t source, std::uint32_t destination, const Bytes& payload, std::uint8_t ttl = 64,
               std::uint8_t protocol = 1)
{
    Bytes packet(20, 0);
    // Version 4 in the high half and a header length of five 32-bit words, 20 bytes, in the low
    // half.
    packet[0] = 0x45;
    packet[1] = 0x10; // TOS
    // The length covers header and payload, high byte first: an echo message with 64 data bytes
    // gives 20 + 8 + 64 = 92, stored as 0x00 0x5c.
    const auto total = static_cast<std::uint16_t>(20 + payload.size());
    packet[2] = static_cast<std::uint8_t>(total >> 8);
    packet[3] = static_cast<std::uint8_t>(total);
    packet[8] = ttl;
    packet[9] = protocol;
    std::memcpy(packet.data() + 12, &source, 4);
    std::memcpy(packet.data() + 16, &destination, 4);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// Lays out the eight-byte ICMP header with identifier and sequence high byte first, so 0x1234
// becomes 0x12, 0x34. The checksum is left zero; tests that need a valid one use buildEchoRequest.
Bytes icmpMessage(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t seq, const Bytes& data = {})
{
    Bytes message = {type, code, 0, 0, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                     static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq)};
    message.insert(message.end(), data.begin(), data.end());
    return message;
}

// An error message from `router` quoting the IP header and first 8 ICMP bytes of a request.
Bytes errorPacket(std::uint8_t type, std::uint8_t code, std::uint32_t quotedDestination, std::uint16_t id,
                  std::uint16_t seq)
{
    Bytes quotedRequest = ipPacket(kClient, quotedDestination, icmpMessage(8, 0, id, seq, Bytes(56, 0x45)));
    // The quoted header still announces 84 bytes (20 + 8 + 56) although 28 are left, so a reader
    // must not insist that the quoted length be present.
    quotedRequest.resize(28); // routers quote the header and eight bytes
    Bytes message(8 + quotedRequest.size(), 0);
    message[0] = type;
    message[1] = code;
    std::copy(quotedRequest.begin(), quotedRequest.end(), message.begin() + 8);
    // The sender is the router, while the request it quotes went from the client to
    // quotedDestination; a matcher has to look inside the quote to see whose request failed.
    return ipPacket(kRouter, kClient, message, 255);
}

TEST(EchoPacket, ChecksumOfTheClassicExample)
{
    // The sum of 0001 f203 f4f5 f6f7 folds to ddf2; the checksum is its complement.
    const Bytes bytes = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(platform::internetChecksum(bytes), 0x220d);
    const Bytes odd = {0x00, 0x01, 0xf2};
    // The last byte of an odd length counts as the high half of a word: 0x0001 + 0xf200 = 0xf201.
    // Padding on the other side would give 0x00f3.
    EXPECT_EQ(platform::internetChecksum(odd), static_cast<std::uint16_t>(~0xf201));
}

TEST(EchoPacket, RequestCarriesIdentifierSequenceDataAndAValidChecksum)
{
    // Five bytes make the message 13 long, so the checksum is also tested over an odd length.
    const Bytes data(5, 0x45);
    const Bytes request = platform::buildEchoRequest(kId, kSeq, data);
    ASSERT_EQ(request.size(), 13u);
    EXPECT_EQ(request[0], 8);
    EXPECT_EQ(request[1], 0);
    EXPECT_EQ(request[4], 0x12);
    EXPECT_EQ(request[5], 0x34);
    EXPECT_EQ(request[6], 0x01);
    EXPECT_EQ(request[7], 0x02);
    EXPECT_EQ(Bytes(request.begin() + 8, request.end()), data);
    // A message with its checksum in place sums to zero.
    EXPECT_EQ(platform::internetChecksum(request), 0);
}

// The text in what is printed on failure, since the rows share one loop and would otherwise look
// alike.
struct RawCase {
    const char* what;
    Bytes packet;
    EchoMatch::Kind expected;
};

TEST(EchoPacket, RawPacketsCountOnlyWhenTheyAnswerTheWaitingRequest)
{
    const Bytes data(64, 0x45);
    // Most rows spoil one property of a matching packet: identifier, sequence, type, quoted
    // destination or protocol. The redirect quotes our request correctly and is still refused, so
    // the ICMP type has to be checked as well as the quote. The last two rows are too short for an
    // IP header and must be turned down before any field is read.
    const RawCase cases[] = {
        {"our reply", ipPacket(kTarget, kClient, icmpMessage(0, 0, kId, kSeq, data)), EchoMatch::Kind::Reply},
        {"reply to another program", ipPacket(kTarget, kClient, icmpMessage(0, 0, kId + 1, kSeq, data)),
         EchoMatch::Kind::NotOurs},
        {"late reply to our earlier request", ipPacket(kTarget, kClient, icmpMessage(0, 0, kId, kSeq - 1, data)),
         EchoMatch::Kind::NotOurs},
        {"our own request seen on the way out", ipPacket(kClient, kTarget, icmpMessage(8, 0, kId, kSeq, data)),
         EchoMatch::Kind::NotOurs},
        {"time exceeded for our request", errorPacket(11, 0, kTarget, kId, kSeq), EchoMatch::Kind::TimeExceeded},
        {"time exceeded for an earlier request", errorPacket(11, 0, kTarget, kId, kSeq - 1), EchoMatch::Kind::NotOurs},
        {"time exceeded for another program", errorPacket(11, 0, kTarget, kId + 7, kSeq), EchoMatch::Kind::NotOurs},
        {"time exceeded for another destination", errorPacket(11, 0, kRouter, kId, kSeq), EchoMatch::Kind::NotOurs},
        {"unreachable for our request", errorPacket(3, 1, kTarget, kId, kSeq), EchoMatch::Kind::Unreachable},
        {"redirect", errorPacket(5, 1, kTarget, kId, kSeq), EchoMatch::Kind::NotOurs},
        {"not ICMP", ipPacket(kTarget, kClient, icmpMessage(0, 0, kId, kSeq), 64, 17), EchoMatch::Kind::NotOurs},
        {"cut short", Bytes{0x45, 0, 0}, EchoMatch::Kind::NotOurs},
        {"nothing", Bytes{}, EchoMatch::Kind::NotOurs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::matchRawPacket(c.packet, kTarget, kId, kSeq).kind, c.expected) << c.what;
}

TEST(EchoPacket, RawReplyGivesSenderDataAndHeaderFields)
{
    const Bytes data = {1, 2, 3, 4, 5};
    const EchoMatch match =
        platform::matchRawPacket(ipPacket(kTarget, kClient, icmpMessage(0, 0, kId, kSeq, data), 61), kTarget, kId, kSeq);
    ASSERT_EQ(match.kind, EchoMatch::Kind::Reply);
    EXPECT_EQ(match.from, kTarget);
    EXPECT_EQ(match.data, data);
    EXPECT_EQ(match.ttl, 61);
    // This is the TOS that ipPacket writes into each header.
    EXPECT_EQ(match.tos, 0x10);
}

TEST(EchoPacket, RawErrorNamesTheRouterAndItsCode)
{
    const EchoMatch match = platform::matchRawPacket(errorPacket(3, 13, kTarget, kId, kSeq), kTarget, kId, kSeq);
    ASSERT_EQ(match.kind, EchoMatch::Kind::Unreachable);
    EXPECT_EQ(match.from, kRouter);
    EXPECT_EQ(match.code, 13);
    // The packet does hold 28 quoted bytes, but they belong to the request and must not be handed
    // on as echoed data.
    EXPECT_TRUE(match.data.empty());
}

TEST(EchoPacket, RawReplyLengthFollowsTheIpTotalLengthNotTheReadSize)
{
    Bytes packet = ipPacket(kTarget, kClient, icmpMessage(0, 0, kId, kSeq, Bytes(10, 0x45)));
    // The packet is 38 bytes by its own header and 44 as read. Taking the read size would give 16
    // data bytes in place of 10.
    packet.resize(packet.size() + 6, 0); // trailing link padding
    EXPECT_EQ(platform::matchRawPacket(packet, kTarget, kId, kSeq).data.size(), 10u);
}

TEST(EchoPacket, DatagramRepliesAreMatchedBySequence)
{
    const Bytes data(8, 0x45);
    // The kernel writes its own identifier into datagram-socket messages, so only the sequence counts.
    const EchoMatch ours = platform::matchDatagramReply(icmpMessage(0, 0, 999, kSeq, data), kSeq);
    EXPECT_EQ(ours.kind, EchoMatch::Kind::Reply);
    EXPECT_EQ(ours.data, data);
    EXPECT_EQ(platform::matchDatagramReply(icmpMessage(0, 0, 999, kSeq + 1, data), kSeq).kind,
              EchoMatch::Kind::NotOurs);
    EXPECT_EQ(platform::matchDatagramReply(icmpMessage(8, 0, 999, kSeq, data), kSeq).kind, EchoMatch::Kind::NotOurs);
    // Three bytes are less than an ICMP header, so the sequence number cannot be read and the
    // message is refused.
    EXPECT_EQ(platform::matchDatagramReply(Bytes{0, 0, 0}, kSeq).kind, EchoMatch::Kind::NotOurs);
}

TEST(EchoPacket, ErrorQueueQuotesAreOursOnlyForOurSequence)
{
    EXPECT_TRUE(platform::quotesOurRequest(icmpMessage(8, 0, 5, kSeq), kSeq));
    EXPECT_FALSE(platform::quotesOurRequest(icmpMessage(8, 0, 5, kSeq - 1), kSeq));
    // The quote is the request that was sent, so it must have type 8; a type 0 message with the
    // right sequence does not qualify.
    EXPECT_FALSE(platform::quotesOurRequest(icmpMessage(0, 0, 5, kSeq), kSeq));
    // The type fits, but the sequence sits in bytes 6 and 7, past the end of these four.
    EXPECT_FALSE(platform::quotesOurRequest(Bytes{8, 0, 0, 0}, kSeq));
}

// What the kernel queues for an ICMP error: the error, then the offender's address.
Bytes queuedError(std::uint8_t origin, std::uint8_t type, std::uint8_t code, sa_family_t offenderFamily = AF_INET)
{
    sock_extended_err error{};
    error.ee_origin = origin;
    error.ee_type = type;
    error.ee_code = code;
    sockaddr_in offender{};
    offender.sin_family = offenderFamily;
    // Set even when the family is not AF_INET. A reader that skipped the family check would then
    // report kRouter where the case expects 0.
    offender.sin_addr.s_addr = kRouter;
    Bytes data(sizeof error + sizeof offender);
    std::memcpy(data.data(), &error, sizeof error);
    // The address follows directly after the error structure, which is where Linux places it for
    // SO_EE_OFFENDER to find.
    std::memcpy(data.data() + sizeof error, &offender, sizeof offender);
    return controlMessage(IPPROTO_IP, IP_RECVERR, data);
}

// Lays control messages end to end as one receive call would deliver them. Each part must already
// be padded to the control message alignment, because CMSG_NXTHDR steps from one to the next by
// aligned lengths.
Bytes joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct QueuedErrorCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    std::string name;
    Bytes control;
    Bytes quoted;
    EchoMatch::Kind kind;
    // Zero where the match is not ours, and also where an error of ours names no IPv4 offender.
    std::uint32_t from;
    std::uint8_t code;
};

std::vector<QueuedErrorCase> queuedErrorCases()
{
    const Bytes ourRequest = icmpMessage(8, 0, 5, kSeq);
    const Bytes ttl = controlMessage(IPPROTO_IP, IP_TTL, {64, 0, 0, 0});
    Bytes cutShort = queuedError(SO_EE_ORIGIN_ICMP, 11, 0);
    // The length now ends after the error structure while the address bytes stay in the buffer.
    // Reading on because bytes happen to be there would yield an offender that the message does
    // not contain.
    reinterpret_cast<cmsghdr*>(cutShort.data())->cmsg_len = CMSG_LEN(sizeof(sock_extended_err));
    Bytes overrunning = queuedError(SO_EE_ORIGIN_ICMP, 11, 0);
    // The opposite damage: the message still claims its full length, but the buffer ends 8 bytes
    // earlier, so trusting the claimed length would read past the end.
    overrunning.resize(overrunning.size() - 8);
    return {
        {"TimeExceededFromTheOffender", queuedError(SO_EE_ORIGIN_ICMP, 11, 0), ourRequest,
         EchoMatch::Kind::TimeExceeded, kRouter, 0},
        {"UnreachableKeepsItsCode", queuedError(SO_EE_ORIGIN_ICMP, 3, 1), ourRequest, EchoMatch::Kind::Unreachable,
         kRouter, 1},
        {"OtherControlMessagesComeFirst", joined({ttl, queuedError(SO_EE_ORIGIN_ICMP, 11, 0)}), ourRequest,
         EchoMatch::Kind::TimeExceeded, kRouter, 0},
        {"OffenderNotIpv4", queuedError(SO_EE_ORIGIN_ICMP, 3, 0, AF_UNSPEC), ourRequest,
         EchoMatch::Kind::Unreachable, 0, 0},
        {"MadeUpByTheHost", queuedError(SO_EE_ORIGIN_LOCAL, 3, 1), ourRequest, EchoMatch::Kind::NotOurs, 0, 0},
        {"QuotesAnotherSequence", queuedError(SO_EE_ORIGIN_ICMP, 11, 0), icmpMessage(8, 0, 5, kSeq + 1),
         EchoMatch::Kind::NotOurs, 0, 0},
        {"NeitherTimeExceededNorUnreachable", queuedError(SO_EE_ORIGIN_ICMP, 5, 0), ourRequest,
         EchoMatch::Kind::NotOurs, 0, 0},
        {"NoErrorAmongTheControlMessages", ttl, ourRequest, EchoMatch::Kind::NotOurs, 0, 0},
        {"ErrorTooShortToNameTheOffender", cutShort, ourRequest, EchoMatch::Kind::NotOurs, 0, 0},
        {"ErrorOverrunsTheControlData", overrunning, ourRequest, EchoMatch::Kind::NotOurs, 0, 0},
        {"NoControlData", {}, ourRequest, EchoMatch::Kind::NotOurs, 0, 0},
    };
}

class QueuedError : public ::testing::TestWithParam<QueuedErrorCase> {};

TEST_P(QueuedError, CountsOnlyNetworkAnswersToOurRequest)
{
    const QueuedErrorCase& c = GetParam();
    const EchoMatch match = platform::matchQueuedError(c.control, c.quoted, kSeq);
    EXPECT_EQ(match.kind, c.kind);
    EXPECT_EQ(match.from, c.from);
    EXPECT_EQ(match.code, c.code);
}

// The second argument names each test after its case, so a failure shows the row and not just an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, QueuedError, ::testing::ValuesIn(queuedErrorCases()),
                         [](const auto& tested) { return tested.param.name; });

TEST(EchoPacket, ReplyControlGivesTtlAndTosAndSkipsWhatIsTooShort)
{
    EchoMatch reply;
    // The kernel passes the TTL as a four-byte int, written here in little-endian order, and the
    // TOS as a single byte.
    platform::readReplyControl(joined({controlMessage(IPPROTO_IP, IP_TTL, {57, 0, 0, 0}),
                                       controlMessage(IPPROTO_IP, IP_TOS, {0x10})}),
                               reply);
    EXPECT_EQ(reply.ttl, 57);
    EXPECT_EQ(reply.tos, 0x10);

    EchoMatch untouched;
    // Here the TTL has one byte where four are needed, and the TOS carries the right type number
    // under the wrong level. Level and type have to be compared together, because the numbers
    // repeat between levels.
    platform::readReplyControl(joined({controlMessage(IPPROTO_IP, IP_TTL, {57}),
                                       controlMessage(SOL_SOCKET, IP_TOS, {0x10})}),
                               untouched);
    // Zero is what a new EchoMatch starts with, so neither message has written to it.
    EXPECT_EQ(untouched.ttl, 0);
    EXPECT_EQ(untouched.tos, 0);
}

// --- What the shared raw socket lets in, and which request a packet answers ---

// The packet with `words` four-byte words of IP options after its header (no-operations).
Bytes withOptions(Bytes packet, std::size_t words)
{
    // The position assumes a packet with a plain 20-byte header, as ipPacket makes it; a second
    // call on the same packet would not append.
    packet.insert(packet.begin() + 20, words * 4, 1);
    // The header length counts 32-bit words and has four bits, so at most 10 words of options fit.
    // Three words give 0x48, nine give 0x4e.
    packet[0] = static_cast<std::uint8_t>(0x40 | (5 + words));
    // The packet has grown, and readers go by the length in the header, so it is written again.
    const auto total = static_cast<std::uint16_t>(packet.size());
    packet[2] = static_cast<std::uint8_t>(total >> 8);
    packet[3] = static_cast<std::uint8_t>(total);
    return packet;
}

// An error whose quoted request has `words` words of options (record route, say).
Bytes errorQuotingOptions(std::uint16_t id, std::uint16_t seq, std::size_t words)
{
    Bytes quoted = withOptions(ipPacket(kClient, kTarget, icmpMessage(8, 0, id, seq, Bytes(56, 0x45))), words);
    // Keeps the quoted header, its options and eight ICMP bytes. With nine words that is 64 bytes,
    // and the quoted identifier moves from offset 52 of the whole packet to 88, so a reader with
    // fixed offsets would miss it.
    quoted.resize(20 + words * 4 + 8);
    Bytes message(8, 0);
    message[0] = 11;
    message.insert(message.end(), quoted.begin(), quoted.end());
    return ipPacket(kRouter, kClient, message, 255);
}

// One table serves both answeredSequence and the socket filter, which must agree on what counts as
// an answer. letIn is true exactly where a sequence is expected; keep the two in step when adding
// a row.
struct RawPacketCase {
    const char* what;
    Bytes packet;
    bool letIn;
    std::optional<std::uint16_t> sequence;
};

std::vector<RawPacketCase> rawPacketCases()
{
    // The quoted payload is a UDP header whose first two bytes read like type 8, code 0 of an echo
    // request, while the protocol field, 17, says otherwise.
    Bytes udpQuote = ipPacket(kClient, kTarget, Bytes{0x08, 0x00, 0x12, 0x34, 0, 8, 0, 0}, 64, 17);
    Bytes udpError(8, 0);
    udpError[0] = 3;
    udpError.insert(udpError.end(), udpQuote.begin(), udpQuote.end());
    Bytes cutError = errorPacket(11, 0, kTarget, kId, kSeq);
    // The outer header still announces 56 bytes although 53 remain, so the real size has to be
    // checked too.
    cutError.resize(20 + 8 + 20 + 5); // ends inside the quoted identifier
    // The foreign identifiers differ from ours in the low byte (kId + 1, kId + 2) or only in the
    // high byte (kId ^ 0x0100), so comparing half of the identifier is not enough. The rows with
    // options move the identifier, once in the packet itself and twice in the quote.
    return {
        {"our reply", ipPacket(kTarget, kClient, icmpMessage(0, 0, kId, kSeq, Bytes(8, 1))), true, kSeq},
        {"another program's reply", ipPacket(kTarget, kClient, icmpMessage(0, 0, kId + 1, kSeq)), false, {}},
        {"our reply behind IP options", withOptions(ipPacket(kTarget, kClient, icmpMessage(0, 0, kId, 7)), 3),
         true, 7},
        {"an echo request with our identifier", ipPacket(kTarget, kClient, icmpMessage(8, 0, kId, kSeq)), false,
         {}},
        {"time exceeded quoting ours", errorPacket(11, 0, kTarget, kId, kSeq), true, kSeq},
        {"unreachable quoting ours", errorPacket(3, 1, kTarget, kId, 9), true, 9},
        {"time exceeded quoting another's", errorPacket(11, 0, kTarget, kId ^ 0x0100, kSeq), false, {}},
        {"error quoting ours with record route", errorQuotingOptions(kId, 5, 9), true, 5},
        {"error quoting another's with options", errorQuotingOptions(kId + 2, 5, 2), false, {}},
        {"error quoting a UDP datagram", ipPacket(kRouter, kClient, udpError, 255), false, {}},
        {"error cut inside the quote", cutError, false, {}},
        {"redirect", ipPacket(kRouter, kClient, icmpMessage(5, 1, kId, kSeq)), false, {}},
        {"a reply cut before its identifier", Bytes{0x45, 0, 0, 24, 0, 0, 0, 0, 64, 1, 0, 0, 192, 0, 2, 9,
                                                       192, 0, 2, 10, 0, 0, 0, 0}, false, {}},
    };
}

TEST(EchoPacket, AnsweredSequenceNamesTheRequestOfOursAPacketAnswers)
{
    for (const RawPacketCase& c : rawPacketCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::answeredSequence(c.packet, kId), c.sequence);
    }
}

// The filter runs on whatever socket it is attached to; on a local datagram pair it sees the
// sent bytes as a raw ICMP socket sees a packet, IP header first.
TEST(EchoAnswerFilter, LetsInOnlyAnswersToOurOwnRequests)
{
    // The identifier is fixed when the filter is attached, so one filter serves the requests of a
    // single identifier.
    FilteredSocketPair pair([](int fd) { return platform::attachEchoAnswerFilter(fd, kId); });
    ASSERT_TRUE(pair.attached()) << std::strerror(errno);
    for (const RawPacketCase& c : rawPacketCases()) {
        SCOPED_TRACE(c.what);
        const auto passed = pair.pass(c.packet);
        EXPECT_EQ(passed.has_value(), c.letIn);
        if (passed && c.letIn) {
            // A socket filter returns how many bytes to keep, so one that accepts with too small a
            // number lets the packet in but shortens it. Comparing the whole packet catches that.
            EXPECT_EQ(*passed, c.packet) << "the packet was cut";
        }
    }
}

} // namespace
