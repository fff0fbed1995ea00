// The requests and answers between the program and its ICMP helper, of both families: what the
// helper lets through at the edges of every limit, which IP options it refuses, and answers read
// back as written.
#include "platform/icmp/IcmpHelperProtocol.h"
#include "platform/base/WinsockErrors.h"
#include "platform/helper/SendBudget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <variant>
#include <vector>

using namespace platform;
using namespace platform::icmp_helper;

namespace {

// A request that passes every check. Each case changes one thing in it, so a refusal can only come
// from that change.
IcmpProbe loopbackEcho()
{
    IcmpProbe probe;
    probe.destination = 0x0100007f; // 127.0.0.1 in network order
    probe.timeoutMs = 500;
    probe.data.assign(32, 0x45);
    return probe;
}

// Reads the request back as the helper does: header, then payload.
std::optional<Refusal> readBack(const std::vector<std::uint8_t>& bytes, RequestHeader& request)
{
    // The header is judged before the payload is touched, so when both are wrong the header's
    // refusal is the one returned. The span has a fixed size, and the vector must therefore hold
    // at least kHeaderSize bytes.
    if (const auto refused = readRequestHeader(std::span<const std::uint8_t, kHeaderSize>(bytes.data(), kHeaderSize),
                                               request))
        return refused;
    // The header alone must tell how many bytes follow. The helper reads from a stream, and a
    // wrong count would make it take the start of the next request for payload, or wait for bytes
    // that never come.
    EXPECT_EQ(bytes.size(), kHeaderSize + request.payloadBytes());
    return takeRequestPayload(std::span(bytes).subspan(kHeaderSize), request);
}

// One change to a valid request and its outcome, where nullopt means that the request is accepted.
// The change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct LimitCase {
    const char* what;
    void (*change)(IcmpProbe&);
    std::optional<Refusal> expected;
};

TEST(IcmpHelperProtocol, RequestsAtAndJustPastEveryLimit)
{
    // Most limits appear as a pair, the last value accepted and the first one refused. Options and
    // data share one limit: with 40 option bytes, kMaxPacketBytes - 40 data bytes still pass and
    // one more is refused, although that much data alone would be allowed.
    const LimitCase cases[] = {
        {"plain echo", [](IcmpProbe&) {}, std::nullopt},
        {"time-out 1 ms", [](IcmpProbe& p) { p.timeoutMs = 1; }, std::nullopt},
        {"time-out a minute", [](IcmpProbe& p) { p.timeoutMs = kMaxTimeoutMs; }, std::nullopt},
        {"time-out 0", [](IcmpProbe& p) { p.timeoutMs = 0; }, Refusal::TimeoutOutOfRange},
        {"time-out past a minute", [](IcmpProbe& p) { p.timeoutMs = kMaxTimeoutMs + 1; }, Refusal::TimeoutOutOfRange},
        {"all three IP flags", [](IcmpProbe& p) { p.flags = 7; }, std::nullopt},
        {"a fourth flag bit", [](IcmpProbe& p) { p.flags = 0x0f; }, Refusal::UnknownFlags},
        {"TTL, TOS at their largest", [](IcmpProbe& p) { p.ttl = p.tos = 255; }, std::nullopt},
        {"no data", [](IcmpProbe& p) { p.data.clear(); }, std::nullopt},
        {"largest data", [](IcmpProbe& p) { p.data.assign(kMaxPacketBytes, 0); }, std::nullopt},
        {"one byte more", [](IcmpProbe& p) { p.data.assign(kMaxPacketBytes + 1, 0); }, Refusal::DataTooLong},
        {"40 option bytes and the rest data",
         [](IcmpProbe& p) {
             // Byte 1 is the IP no-operation option, which is valid anywhere in the list. The
             // options are thus acceptable in content, and only their length is tested.
             p.options.assign(kMaxOptionBytes, 1);
             p.data.assign(kMaxPacketBytes - kMaxOptionBytes, 0);
         },
         std::nullopt},
        {"40 option bytes and one data byte too many",
         [](IcmpProbe& p) {
             p.options.assign(kMaxOptionBytes, 1);
             p.data.assign(kMaxPacketBytes - kMaxOptionBytes + 1, 0);
         },
         Refusal::DataTooLong},
        {"41 option bytes", [](IcmpProbe& p) { p.options.assign(kMaxOptionBytes + 1, 1); }, Refusal::OptionsTooLong},
        {"no destination", [](IcmpProbe& p) { p.destination = 0; }, Refusal::NoDestination},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        IcmpProbe probe = loopbackEcho();
        c.change(probe);
        RequestHeader request;
        EXPECT_EQ(readBack(encodeRequest(42, probe), request), c.expected);
        // A refused request promises nothing about its fields, so they are compared only after an
        // accepted one. Then each field must come back unchanged, which also catches two fields
        // swapped in the layout.
        if (!c.expected) {
            EXPECT_EQ(request.identifier, 42u);
            ASSERT_EQ(request.family(), Family::Ipv4);
            const auto& read = request.probe;
            EXPECT_EQ(read.destination, probe.destination);
            EXPECT_EQ(read.timeoutMs, probe.timeoutMs);
            EXPECT_EQ(read.ttl, probe.ttl);
            EXPECT_EQ(read.tos, probe.tos);
            EXPECT_EQ(read.flags, probe.flags);
            EXPECT_EQ(read.options, probe.options);
            EXPECT_EQ(read.data, probe.data);
        }
    }
}

// The IPv6 counterpart of loopbackEcho, with the same time-out and data, so that the two tables
// differ only where the families do.
IcmpProbe loopbackEcho6()
{
    IcmpProbe probe;
    Ipv6Address loopback{};
    loopback[15] = 1; // ::1
    probe.destination = loopback;
    probe.timeoutMs = 500;
    probe.data.assign(32, 0x45);
    return probe;
}

// The IPv6 request is checked as the IPv4 one is, with the limits of its own header: no options
// at all, and only "don't fragment" of the flags.
TEST(IcmpHelperProtocol, Ipv6RequestsAtAndJustPastEveryLimit)
{
    const struct {
        const char* what;
        void (*change)(IcmpProbe&);
        std::optional<Refusal> expected;
    } cases[] = {
        {"plain echo", [](IcmpProbe&) {}, std::nullopt},
        {"link-local with its interface",
         [](IcmpProbe& p) {
             p.destination = Ipv6Address{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
             // A link-local address is ambiguous without its interface, so the number has to
             // survive the trip. No socket is opened here, and interface 7 need not exist.
             p.scopeId = 7;
         },
         std::nullopt},
        {"hop limit and traffic class at their largest", [](IcmpProbe& p) { p.ttl = p.tos = 255; },
         std::nullopt},
        {"don't fragment", [](IcmpProbe& p) { p.flags = kDontFragment; }, std::nullopt},
        {"time-out a minute", [](IcmpProbe& p) { p.timeoutMs = kMaxTimeoutMs; }, std::nullopt},
        {"time-out 0", [](IcmpProbe& p) { p.timeoutMs = 0; }, Refusal::TimeoutOutOfRange},
        {"time-out past a minute", [](IcmpProbe& p) { p.timeoutMs = kMaxTimeoutMs + 1; }, Refusal::TimeoutOutOfRange},
        {"largest data", [](IcmpProbe& p) { p.data.assign(kMaxPacket6Bytes, 0); }, std::nullopt},
        {"one byte more", [](IcmpProbe& p) { p.data.assign(kMaxPacket6Bytes + 1, 0); }, Refusal::DataTooLong},
        {"the unspecified address", [](IcmpProbe& p) { p.destination = Ipv6Address{}; }, Refusal::NoDestination},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IcmpProbe probe = loopbackEcho6();
        c.change(probe);
        RequestHeader request;
        EXPECT_EQ(readBack(encodeRequest(42, probe), request), c.expected);
        if (c.expected)
            continue;
        ASSERT_EQ(request.family(), Family::Ipv6);
        const auto& read = request.probe;
        EXPECT_EQ(read.destination, probe.destination);
        // The scope is compared for IPv6 alone; an IPv4 request must leave that field zero, as a
        // later test checks.
        EXPECT_EQ(read.scopeId, probe.scopeId);
        EXPECT_EQ(read.timeoutMs, probe.timeoutMs);
        EXPECT_EQ(read.ttl, probe.ttl);
        EXPECT_EQ(read.tos, probe.tos);
        EXPECT_EQ(read.flags, probe.flags);
        EXPECT_EQ(read.data, probe.data);
    }

    // What an IPv6 header cannot carry, written into the request by hand.
    const struct {
        // These requests are forged in the encoded bytes, because the point is what the reader
        // refuses and not what the encoder would write.
        const char* what;
        std::uint8_t flags;
        std::vector<std::uint8_t> options;
        Refusal refusal;
    } forged[] = {
        {"the more-fragments flag", 0x01, {}, Refusal::UnknownFlags},
        {"the reserved flag", 0x04, {}, Refusal::UnknownFlags},
        {"a record route option", 0, {7, 4, 4, 0}, Refusal::OptionNotAllowed},
    };
    for (const auto& c : forged) {
        SCOPED_TRACE(c.what);
        auto bytes = encodeRequest(43, loopbackEcho6());
        // Byte 34 holds the flags and byte 35 the number of option bytes. Both are part of the
        // wire layout, so moving a field in the header means changing these positions too.
        bytes[34] = c.flags;
        bytes[35] = static_cast<std::uint8_t>(c.options.size());
        // Options come before the data in the payload. With four bytes inserted and byte 35 set to
        // 4, the header announces 4 + 32 bytes and the size check in readBack still holds.
        bytes.insert(bytes.begin() + kHeaderSize, c.options.begin(), c.options.end());
        RequestHeader request;
        EXPECT_EQ(readBack(bytes, request), c.refusal);
    }
}

TEST(IcmpHelperProtocol, OnlyRouteRecordingAndTimestampOptionsPass)
{
    const struct {
        const char* what;
        std::vector<std::uint8_t> options;
        bool allowed;
    } cases[] = {
        {"record route", {7, 7, 4, 0, 0, 0, 0, 0}, true},
        {"timestamp after no-operations", {1, 1, 68, 6, 5, 0, 0, 0}, true},
        {"end, then anything", {0, 131, 99}, true},
        {"loose source route", {131, 7, 4, 127, 0, 0, 1, 0}, false},
        {"strict source route", {137, 7, 4, 127, 0, 0, 1, 0}, false},
        {"security", {130, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"commercial security label", {134, 6, 0, 0, 0, 0, 0, 0}, false},
        {"record route without its length", {1, 1, 1, 7}, false},
        {"record route shorter than its header", {7, 2, 0, 0}, false},
        {"record route longer than the options", {7, 12, 4, 0}, false},
        {"timestamp shorter than its header", {68, 3, 5, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IcmpProbe probe = loopbackEcho();
        probe.options = c.options;
        RequestHeader request;
        const auto refused = readBack(encodeRequest(1, probe), request);
        // Every bad option gives the same refusal, whether its type or its length is wrong.
        EXPECT_EQ(refused, c.allowed ? std::nullopt : std::optional(Refusal::OptionNotAllowed));
    }
}

TEST(IcmpHelperProtocol, HeaderFieldsThatMustBeZeroOrSet)
{
    // One valid request is encoded once and copied for each case, so exactly one byte differs from
    // a request that passes.
    const auto plain = encodeRequest(5, loopbackEcho());
    const struct {
        const char* what;
        std::size_t at;
        std::uint8_t value;
        Refusal refusal;
    } cases[] = {
        {"version 1, before both families", 0, 1, Refusal::WrongVersion},
        {"version 3", 0, 3, Refusal::WrongVersion},
        {"version's high byte", 1, 1, Refusal::WrongVersion},
        {"first reserved field", 3, 1, Refusal::ReservedNotZero},
        {"last reserved field", 39, 1, Refusal::ReservedNotZero},
        {"an IPv4 destination longer than 4 bytes", 12, 1, Refusal::ReservedNotZero},
        {"an IPv4 destination in its last byte only", 23, 1, Refusal::ReservedNotZero},
        {"a scope for an IPv4 destination", 24, 1, Refusal::ReservedNotZero},
        {"no family", 2, 0, Refusal::UnknownFamily},
        {"family 5", 2, 5, Refusal::UnknownFamily},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = plain;
        bytes[c.at] = c.value;
        RequestHeader request;
        EXPECT_EQ(readBack(bytes, request), c.refusal);
    }
    RequestHeader request;
    // Identifier 0 is what the helper's greeting carries, as the answers test shows, so no request
    // may use it.
    EXPECT_EQ(readBack(encodeRequest(0, loopbackEcho()), request), Refusal::NoIdentifier);
    // The payload length is known even for a refused request, so the next one is read in step.
    EXPECT_EQ(request.payloadBytes(), 32u);
}

TEST(IcmpHelperProtocol, AnswersReadBackAsWritten)
{
    // The fields hold different values where they can, so that one written to another's place is
    // noticed.
    IcmpOutcome reply;
    reply.kind = IcmpOutcome::Kind::TimeExceeded;
    reply.from = 0x0200007f;
    reply.roundTripUs = 123456;
    reply.ttl = 63;
    reply.tos = 0x10;
    reply.code = 1;
    reply.error = 0;
    reply.data = {1, 2, 3};
    const auto bytes = encodeAnswer(77, reply, Family::Ipv4);
    // The three data bytes follow the header directly. readAnswerHeader sees only the header and
    // reports their number, which tells the caller how much more to read.
    ASSERT_EQ(bytes.size(), kHeaderSize + 3);
    AnswerHeader header;
    ASSERT_TRUE(readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(bytes.data(), kHeaderSize), header));
    EXPECT_EQ(header.identifier, 77u);
    EXPECT_EQ(header.family, Family::Ipv4);
    EXPECT_EQ(header.outcome.kind, reply.kind);
    EXPECT_EQ(header.outcome.from, reply.from);
    EXPECT_EQ(header.outcome.roundTripUs, reply.roundTripUs);
    EXPECT_EQ(header.outcome.ttl, 63);
    EXPECT_EQ(header.outcome.tos, 0x10);
    EXPECT_EQ(header.outcome.code, 1);
    EXPECT_EQ(header.dataBytes, 3u);

    // An IPv6 answerer comes in from, in all its 16 bytes.
    IcmpOutcome reply6 = reply;
    // This is 2001:db8:3::10, with bytes set at both ends so that a shortened copy would be seen.
    reply6.from = Ipv6Address{0x20, 0x01, 0x0d, 0xb8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    const auto bytes6 = encodeAnswer(78, reply6, Family::Ipv6);
    // The same header object is used again on purpose: what the IPv4 answer left in it must be
    // overwritten, the family and the address included.
    ASSERT_TRUE(readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(bytes6.data(), kHeaderSize), header));
    EXPECT_EQ(header.family, Family::Ipv6);
    EXPECT_EQ(header.outcome.from, reply6.from);
    // An IPv6 address has no IPv4 value and gives 0 here, not some of its bytes read as a number.
    EXPECT_EQ(header.outcome.from.ipv4Value(), 0u);
    EXPECT_EQ(header.outcome.roundTripUs, reply.roundTripUs);

    // An IPv4 answerer is 4 bytes: a helper never writes more, so more is no answer of its.
    auto widened = encodeAnswer(79, reply, Family::Ipv4);
    // Byte 20 is the first one past the 4 bytes of an IPv4 answerer and has to be zero.
    widened[20] = 1;
    EXPECT_FALSE(readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(widened.data(), kHeaderSize), header));
    auto unknownFamily = encodeAnswer(79, reply, Family::Ipv4);
    // In an answer the family is in byte 36, unlike in a request, where it is in byte 2. A family
    // that is neither IPv4 nor IPv6 makes the whole answer unreadable.
    unknownFamily[36] = 5;
    EXPECT_FALSE(
        readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(unknownFamily.data(), kHeaderSize), header));

    // A refusal is read back as a failed outcome with a Winsock error code, here kMessageTooLong
    // for DataTooLong. The program can treat it like any echo that failed and needs no second path
    // for it.
    const auto refusal = encodeRefusal(9, Refusal::DataTooLong);
    ASSERT_TRUE(readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(refusal.data(), kHeaderSize), header));
    EXPECT_EQ(header.kind, kAnswerRefused);
    EXPECT_EQ(header.outcome.kind, IcmpOutcome::Kind::Failed);
    EXPECT_EQ(header.outcome.error, wsa::kMessageTooLong);

    // The greeting belongs to no request, hence identifier 0. An error in it says that the helper
    // could not get ready, and it arrives as a failed outcome with that error.
    const auto notReady = encodeGreeting(wsa::kAccessDenied);
    ASSERT_TRUE(readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(notReady.data(), kHeaderSize), header));
    EXPECT_EQ(header.identifier, 0u);
    EXPECT_EQ(header.outcome.kind, IcmpOutcome::Kind::Failed);
    EXPECT_EQ(header.outcome.error, wsa::kAccessDenied);

    auto unknownKind = encodeGreeting(0);
    // The kind of an answer is in byte 2. One past kAnswerReady is a kind the reader does not
    // know, and it must refuse it instead of passing it on.
    unknownKind[2] = kAnswerReady + 1;
    EXPECT_FALSE(
        readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(unknownKind.data(), kHeaderSize), header));
}

// How fast the helper sends: a burst at once, then the rate; time that passes fills the budget
// back up to the burst and no further.
TEST(IcmpHelperSendBudget, BurstThenRate)
{
    using Clock = SendBudget::Clock;
    using std::chrono::milliseconds;
    // The budget is told the time on each call and reads no clock itself, so the test steps
    // through seconds without waiting.
    const Clock::time_point start{};
    SendBudget budget(1000, 100, start); // one a millisecond, a hundred at once
    struct Step {
        int atMs;
        std::size_t wanted;
        std::size_t granted;
    };
    // The steps use one budget and depend on their order, with times that never go back. At 1000
    // ms, 995 ms have passed since the last grant and would bring 995 echoes, but the burst caps
    // them at 100. One millisecond later there is one echo, so a wish for three gets one.
    const Step steps[] = {
        {0, 150, 100},  // the burst, no more
        {0, 1, 0},      // spent
        {5, 10, 5},     // five milliseconds bring five
        {5, 1, 0},
        {1000, 500, 100}, // a long pause fills it up to the burst only
        {1000, 0, 0},
        {1001, 3, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atMs);
        EXPECT_EQ(budget.take(step.wanted, start + milliseconds(step.atMs)), step.granted);
    }
    // Spent at 1001 ms: the next send may go a millisecond later, and not before.
    const auto next = budget.nextSendAt(start + milliseconds(1001));
    EXPECT_GT(next, start + milliseconds(1001));
    EXPECT_LE(next, start + milliseconds(1002));
    // By 1003 ms two echoes have built up, so sending is possible at once and the answer is the
    // time asked about, not an earlier one.
    EXPECT_EQ(budget.nextSendAt(start + milliseconds(1003)), start + milliseconds(1003));
}

TEST(IcmpHelperSendBudget, EachOfSeveralHelpersTakesItsShare)
{
    using Clock = SendBudget::Clock;
    using std::chrono::milliseconds;
    const Clock::time_point start{};
    SendBudget budget(1000, 100, start);
    budget.share(4, start); // four helpers: 25 at once, then one each 4 ms
    EXPECT_EQ(budget.take(100, start), 25u);
    // Seven milliseconds at a quarter of the rate bring 1.75 echoes, and only whole ones are
    // granted.
    EXPECT_EQ(budget.take(10, start + milliseconds(7)), 1u);
    EXPECT_EQ(budget.take(100, start + milliseconds(1000)), 25u) << "a pause fills only the share of the burst";
    // Alone again: the whole rate and burst come back, from what was saved.
    budget.share(1, start + milliseconds(1000));
    // The share of 25 was just spent, so 50 ms at the full rate give 50. A budget that refilled
    // when the share changes would grant 100 here.
    EXPECT_EQ(budget.take(200, start + milliseconds(1050)), 50u);
    EXPECT_EQ(budget.take(200, start + milliseconds(2050)), 100u);
    // More helpers than the burst has echoes: one echo at once each, the rate divided still.
    budget.share(400, start + milliseconds(2050));
    EXPECT_EQ(budget.take(10, start + milliseconds(3050)), 1u);
    EXPECT_EQ(budget.take(10, start + milliseconds(3051)), 0u);
    EXPECT_EQ(budget.take(10, start + milliseconds(3450)), 1u);

    // A helper starts with nothing saved: what it may send at once builds up at its rate.
    SendBudget fresh(1000, 100, start, 0);
    EXPECT_EQ(fresh.take(10, start), 0u);
    EXPECT_EQ(fresh.take(10, start + milliseconds(3)), 3u);
    EXPECT_EQ(fresh.take(500, start + milliseconds(1000)), 100u);
}

} // namespace
