// ICMPv6 echo messages as bytes, and which incoming messages answer the request that waits.
#include "platform/icmp/Icmp6EchoPacket.h"
#include "platform/icmp/IcmpEchoFilter.h"
#include "tests/support/ControlMessage.h"
#include "tests/support/FilteredSocketPair.h"
#include "tests/support/Ipv6.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
// After time.h: the error queue's timestamps need its timespec.
#include <linux/errqueue.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using platform::EchoMatch;
using platform::Ipv6Address;
using Bytes = std::vector<std::uint8_t>;

// Addresses from the documentation prefix 2001:db8::/32. The client appears only as the source
// inside quoted requests, the target is where the requests go, and the router is the sender of the
// errors.
const Ipv6Address kClient = ipv6Groups({0x2001, 0xdb8, 1, 0, 0, 0, 0, 0x10});
const Ipv6Address kTarget = ipv6Groups({0x2001, 0xdb8, 3, 0, 0, 0, 0, 0x10});
const Ipv6Address kRouter = ipv6Groups({0x2001, 0xdb8, 1, 0, 0, 0, 0, 1});
// The two bytes of the identifier differ, as do those of the sequence, so a value read in the
// wrong byte order (0x0201 for 0x0102) cannot match by chance.
constexpr std::uint16_t kId = 0x1234;
constexpr std::uint16_t kSeq = 0x0102;

// Lays out the 8 byte echo header: type, code, two checksum bytes left at 0, then identifier and
// sequence with the high byte first, so that 0x0102 becomes 01 02. The data follows directly.
Bytes icmp6Message(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t seq, const Bytes& data = {})
{
    Bytes message = {type, code, 0, 0, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                     static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq)};
    message.insert(message.end(), data.begin(), data.end());
    return message;
}

// Builds the fixed 40 byte IPv6 header: version 6 in the top bits of byte 0, the payload length in
// bytes 4 and 5, the next header in byte 6 (58 is ICMPv6), the hop limit in byte 7, then the
// source from byte 8 and the destination from byte 24.
Bytes ipv6Header(const Ipv6Address& source, const Ipv6Address& destination, std::size_t payloadSize,
                 std::uint8_t nextHeader = 58)
{
    Bytes header(40, 0);
    header[0] = 0x60;
    header[4] = static_cast<std::uint8_t>(payloadSize >> 8);
    header[5] = static_cast<std::uint8_t>(payloadSize);
    header[6] = nextHeader;
    header[7] = 1;
    std::memcpy(header.data() + 8, source.data(), 16);
    std::memcpy(header.data() + 24, destination.data(), 16);
    return header;
}

// An error message quoting as much of the request as RFC 4443 allows (here all of it).
Bytes errorMessage(std::uint8_t type, std::uint8_t code, const Ipv6Address& quotedDestination, std::uint16_t id,
                   std::uint16_t seq, std::uint8_t quotedType = 128, std::uint8_t nextHeader = 58)
{
    const Bytes request = icmp6Message(quotedType, 0, id, seq, Bytes(56, 0x45));
    // The error's own header takes 8 bytes, so the quoted IPv6 header starts at byte 8 and the
    // quoted echo header at byte 48. That puts the quoted identifier at byte 52 and the quoted
    // sequence at byte 54, the offsets that the cut messages further down are measured against.
    Bytes message = {type, code, 0, 0, 0, 0, 0, 0};
    // The length covers the quoted echo header and its data, 8 + 56 = 64 bytes, without the IPv6
    // header itself.
    const Bytes header = ipv6Header(kClient, quotedDestination, request.size(), nextHeader);
    message.insert(message.end(), header.begin(), header.end());
    message.insert(message.end(), request.begin(), request.end());
    return message;
}

Bytes intControl(int type, int value)
{
    // The value is copied in the host's byte order, as the kernel hands over integers in control
    // messages.
    Bytes data(sizeof value);
    std::memcpy(data.data(), &value, sizeof value);
    return controlMessage(IPPROTO_IPV6, type, data);
}

// What the kernel queues for an ICMPv6 error: the error, then the offender's address.
Bytes queuedError(std::uint8_t origin, std::uint8_t type, std::uint8_t code)
{
    sock_extended_err error{};
    error.ee_origin = origin;
    error.ee_type = type;
    error.ee_code = code;
    sockaddr_in6 offender{};
    offender.sin6_family = AF_INET6;
    std::memcpy(&offender.sin6_addr, kRouter.data(), 16);
    // The offender's address has to follow the error structure without a gap, because that is
    // where SO_EE_OFFENDER looks for it. The fields not set above stay 0.
    Bytes data(sizeof error + sizeof offender);
    std::memcpy(data.data(), &error, sizeof error);
    std::memcpy(data.data() + sizeof error, &offender, sizeof offender);
    return controlMessage(IPPROTO_IPV6, IPV6_RECVERR, data);
}

} // namespace

TEST(Echo6Packet, RequestCarriesTypeIdentifierSequenceAndDataWithTheChecksumLeftToTheKernel)
{
    const Bytes data(5, 0x45);
    const Bytes request = platform::buildEcho6Request(kId, kSeq, data);
    // The helper leaves the checksum bytes at 0, so this comparison also requires the builder to
    // leave them at 0.
    EXPECT_EQ(request, icmp6Message(128, 0, kId, kSeq, data));
}

TEST(Echo6Packet, RawMessagesCountOnlyWhenTheyAnswerTheWaitingRequest)
{
    // The source is the sender of the message itself: the target for replies and the router for
    // errors. The destination of the request is found only inside the quoted packet.
    struct Case {
        const char* what;
        Bytes message;
        Ipv6Address source;
        EchoMatch::Kind expected;
    };
    const Bytes data = {1, 2, 3};
    // Most refused cases differ from an accepted one in a single respect, such as the identifier,
    // the sequence, the code, the quoted destination or the quoted protocol, so a failure points
    // at the check concerned.
    const Case cases[] = {
        {"our reply", icmp6Message(129, 0, kId, kSeq, data), kTarget, EchoMatch::Kind::Reply},
        {"a reply to an earlier request", icmp6Message(129, 0, kId, kSeq - 1), kTarget, EchoMatch::Kind::NotOurs},
        {"another program's reply", icmp6Message(129, 0, kId + 1, kSeq), kTarget, EchoMatch::Kind::NotOurs},
        {"a reply with a code", icmp6Message(129, 1, kId, kSeq), kTarget, EchoMatch::Kind::NotOurs},
        {"an echo request", icmp6Message(128, 0, kId, kSeq), kTarget, EchoMatch::Kind::NotOurs},
        {"time exceeded for our request", errorMessage(3, 0, kTarget, kId, kSeq), kRouter,
         EchoMatch::Kind::TimeExceeded},
        {"time exceeded for an earlier request", errorMessage(3, 0, kTarget, kId, kSeq - 1), kRouter,
         EchoMatch::Kind::NotOurs},
        {"time exceeded for another program", errorMessage(3, 0, kTarget, kId + 7, kSeq), kRouter,
         EchoMatch::Kind::NotOurs},
        {"time exceeded for another destination", errorMessage(3, 0, kRouter, kId, kSeq), kRouter,
         EchoMatch::Kind::NotOurs},
        {"unreachable for our request", errorMessage(1, 3, kTarget, kId, kSeq), kRouter, EchoMatch::Kind::Unreachable},
        {"an error quoting a reply", errorMessage(1, 3, kTarget, kId, kSeq, 129), kRouter, EchoMatch::Kind::NotOurs},
        {"an error quoting another protocol", errorMessage(1, 4, kTarget, kId, kSeq, 128, 17), kRouter,
         EchoMatch::Kind::NotOurs},
        {"packet too big", errorMessage(2, 0, kTarget, kId, kSeq), kRouter, EchoMatch::Kind::NotOurs},
        {"neighbour advertisement", icmp6Message(136, 0, 0, 0), kRouter, EchoMatch::Kind::NotOurs},
        {"an error cut inside the quoted request", [] {
             Bytes cut = errorMessage(3, 0, kTarget, kId, kSeq);
             // Leaves 55 bytes: the error header, the quoted IPv6 header and 7 of the 8 bytes of
             // the quoted echo header. The low byte of the sequence is missing, so the request
             // cannot be identified.
             cut.resize(8 + 40 + 7);
             return cut;
         }(),
         kRouter, EchoMatch::Kind::NotOurs},
        {"shorter than a header", Bytes{129, 0, 0}, kTarget, EchoMatch::Kind::NotOurs},
    };
    for (const Case& c : cases) {
        const EchoMatch match = platform::matchRaw6Message(c.message, c.source, kTarget, kId, kSeq);
        EXPECT_EQ(match.kind, c.expected) << c.what;
        // The sender and the code are compared only for messages that count. The code is byte 1 of
        // the message, so the unreachable case must give 3.
        if (c.expected != EchoMatch::Kind::NotOurs) {
            EXPECT_EQ(match.from, c.source) << c.what;
            EXPECT_EQ(match.code, c.message[1]) << c.what;
        }
        if (c.expected == EchoMatch::Kind::Reply) {
            EXPECT_EQ(match.data, data) << c.what;
        }
        // The sequence a message answers, for a socket shared by many requests, agrees.
        const auto sequence = platform::answeredSequence6(c.message, kId);
        // Checked only for accepted messages, because answeredSequence6() is given neither the
        // waiting sequence nor the destination. A reply to an earlier request is refused above and
        // yet can yield a sequence here.
        if (c.expected != EchoMatch::Kind::NotOurs) {
            EXPECT_EQ(sequence, kSeq) << c.what;
        }
    }
}

TEST(Echo6Packet, DatagramRepliesCountByTheirSequence)
{
    const Bytes data = {9, 8, 7};
    // The identifier 77 is not passed on for comparison. On a datagram ICMPv6 socket Linux sets
    // the identifier itself and delivers only replies that carry it, so the sequence is what
    // remains to be checked.
    const EchoMatch ours = platform::matchDatagram6Reply(icmp6Message(129, 0, 77, kSeq, data), kSeq);
    EXPECT_EQ(ours.kind, EchoMatch::Kind::Reply);
    EXPECT_EQ(ours.data, data);
    EXPECT_EQ(platform::matchDatagram6Reply(icmp6Message(129, 0, 77, kSeq + 1), kSeq).kind, EchoMatch::Kind::NotOurs);
    EXPECT_EQ(platform::matchDatagram6Reply(icmp6Message(128, 0, 77, kSeq), kSeq).kind, EchoMatch::Kind::NotOurs);
    EXPECT_EQ(platform::matchDatagram6Reply(Bytes{129, 0}, kSeq).kind, EchoMatch::Kind::NotOurs);
}

TEST(Echo6Packet, QueuedErrorsCountWhenTheNetworkSentThemAboutOurRequest)
{
    struct Case {
        const char* what;
        Bytes control;
        Bytes quoted;
        EchoMatch::Kind kind;
        std::uint8_t code;
    };
    // As with datagram replies, the identifier is not given to the matching; the quoted sequence
    // decides.
    const Bytes ourRequest = icmp6Message(128, 0, 5, kSeq);
    // The origin has to be looked at before the type, since the numbers differ between the
    // protocols: type 3 is time exceeded in ICMPv6 but destination unreachable in ICMPv4. An error
    // that the host made up itself does not count either, even with a type and code that would
    // fit.
    const Case cases[] = {
        {"time exceeded", queuedError(SO_EE_ORIGIN_ICMP6, 3, 0), ourRequest, EchoMatch::Kind::TimeExceeded, 0},
        {"unreachable keeps its code", queuedError(SO_EE_ORIGIN_ICMP6, 1, 4), ourRequest, EchoMatch::Kind::Unreachable,
         4},
        {"after other control messages", [&] {
             // A hop limit message stands in front of the error, so reading only the first control
             // message would miss it.
             Bytes both = intControl(IPV6_HOPLIMIT, 64);
             const Bytes error = queuedError(SO_EE_ORIGIN_ICMP6, 3, 0);
             both.insert(both.end(), error.begin(), error.end());
             return both;
         }(),
         ourRequest, EchoMatch::Kind::TimeExceeded, 0},
        {"an IPv4 ICMP error", queuedError(SO_EE_ORIGIN_ICMP, 3, 0), ourRequest, EchoMatch::Kind::NotOurs, 0},
        {"made up by the host", queuedError(SO_EE_ORIGIN_LOCAL, 1, 3), ourRequest, EchoMatch::Kind::NotOurs, 0},
        {"packet too big", queuedError(SO_EE_ORIGIN_ICMP6, 2, 0), ourRequest, EchoMatch::Kind::NotOurs, 0},
        {"about an earlier request", queuedError(SO_EE_ORIGIN_ICMP6, 3, 0), icmp6Message(128, 0, 5, kSeq - 1),
         EchoMatch::Kind::NotOurs, 0},
        {"an IPv4 error message", controlMessage(IPPROTO_IP, IP_RECVERR, Bytes(64, 0)), ourRequest,
         EchoMatch::Kind::NotOurs, 0},
        {"nothing", {}, ourRequest, EchoMatch::Kind::NotOurs, 0},
    };
    for (const Case& c : cases) {
        const EchoMatch match = platform::matchQueued6Error(c.control, c.quoted, kSeq);
        EXPECT_EQ(match.kind, c.kind) << c.what;
        if (c.kind != EchoMatch::Kind::NotOurs) {
            // The sender comes from the offender's address stored behind the queued error; the
            // quoted bytes do not contain it.
            EXPECT_EQ(match.from, kRouter) << c.what;
            EXPECT_EQ(match.code, c.code) << c.what;
        }
    }
}

TEST(Echo6Packet, ReplyControlGivesHopLimitAndTrafficClass)
{
    // The traffic class is put before the hop limit, and both have to be found, so reading must go
    // on after the first match.
    Bytes control = intControl(IPV6_TCLASS, 0x20);
    const Bytes hopLimit = intControl(IPV6_HOPLIMIT, 62);
    control.insert(control.end(), hopLimit.begin(), hopLimit.end());
    EchoMatch reply;
    platform::readReply6Control(control, reply);
    // The fields shared with IPv4 take the IPv6 values: ttl the hop limit and tos the traffic
    // class.
    EXPECT_EQ(reply.ttl, 62);
    EXPECT_EQ(reply.tos, 0x20);
}

// The filter of a raw ICMPv6 socket, on a local datagram pair, where it sees the sent bytes as the
// raw socket sees a message: ICMPv6 header first. It goes by the identifier alone; the sequence
// and destination are the matching's to check.
TEST(Echo6AnswerFilter, LetsInOnlyAnswersCarryingOurIdentifier)
{
    // The foreign identifiers differ in one byte each: adding 1 changes the low byte (0x1235) and
    // the XOR with 0x0100 the high byte (0x1334), so a filter that compares only one of the bytes
    // fails. The reply cut short at the end still carries the right high byte 0x12, but no low
    // byte.
    const struct {
        const char* what;
        Bytes message;
        bool letIn;
    } cases[] = {
        {"our reply", icmp6Message(129, 0, kId, kSeq, Bytes(8, 1)), true},
        {"a reply to an earlier request of ours", icmp6Message(129, 0, kId, kSeq - 1), true},
        {"another program's reply", icmp6Message(129, 0, kId + 1, kSeq), false},
        {"an echo request with our identifier", icmp6Message(128, 0, kId, kSeq), false},
        {"time exceeded quoting ours", errorMessage(3, 0, kTarget, kId, kSeq), true},
        {"unreachable quoting ours", errorMessage(1, 3, kTarget, kId, kSeq), true},
        {"time exceeded quoting another's", errorMessage(3, 0, kTarget, kId ^ 0x0100, kSeq), false},
        {"an error quoting a reply of ours", errorMessage(1, 3, kTarget, kId, kSeq, 129), false},
        {"an error quoting another protocol", errorMessage(1, 4, kTarget, kId, kSeq, 128, 17), false},
        {"packet too big quoting ours", errorMessage(2, 0, kTarget, kId, kSeq), false},
        {"neighbour solicitation", icmp6Message(135, 0, 0, 0), false},
        {"an error cut inside the quoted identifier", [] {
             Bytes cut = errorMessage(3, 0, kTarget, kId, kSeq);
             // Leaves 53 bytes, which end with the high byte of the quoted identifier at offset
             // 52; its low byte is gone.
             cut.resize(8 + 40 + 5);
             return cut;
         }(),
         false},
        {"a reply cut before its identifier", Bytes{129, 0, 0, 0, 0x12}, false},
    };
    FilteredSocketPair pair([](int fd) { return platform::attachEcho6AnswerFilter(fd, kId); });
    // Has to stop the test on failure: without the filter in place, the results below would say
    // nothing about it. The error number is printed because attaching is a system call that can be
    // refused.
    ASSERT_TRUE(pair.attached()) << std::strerror(errno);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto passed = pair.pass(c.message);
        EXPECT_EQ(passed.has_value(), c.letIn);
        // The value a socket filter returns is the number of bytes to keep, so a message can be
        // let in and still arrive shortened. Comparing all of its bytes rules that out.
        if (passed && c.letIn) {
            EXPECT_EQ(*passed, c.message) << "the message was cut";
        }
    }
}
