// The echo half of CNetUtil over a fake network, resolver and user.
#include "device/icmp/CNetUtil.h"
#include "device/icmp/EchoProbe.h"

#include "tests/support/FakeIcmpNetwork.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/RecordingUserDialogs.h"

#include <gtest/gtest.h>

namespace {


const std::uint32_t kHost = ipv4(192, 0, 2, 20);
const std::uint32_t kRouter = ipv4(192, 0, 2, 1);

// The fakes are not passed to net, which gets only an adapter reader, yet every test steers net
// through them. They are declared before net, so they are built first and destroyed last and still
// exist while net's destructor runs; keep that order. GoogleTest builds a new fixture for each
// test, so counters such as platform.opened start afresh.
class NetUtilEchoTest : public ::testing::Test {
protected:
    // One name is known at the start; a test that needs another must add it before it prepares a
    // target.
    NetUtilEchoTest() { resolver.addresses["lab-host1"] = kHost; }

    FakeIcmpPlatform platform;
    FakeResolver resolver;
    RecordingUserDialogs dialogs;
    // No adapters are read in these tests.
    CNetUtil net{[] { return std::optional<std::vector<platform::AdapterInfo>>{}; }};
};

TEST_F(NetUtilEchoTest, TargetComesFromTheResolverOrFromDottedText)
{
    EXPECT_TRUE(net.PrepareTarget("lab-host1"));
    EXPECT_EQ(net.TargetAddress(), kHost);
    // A dotted address the resolver does not know is converted as it stands.
    EXPECT_TRUE(net.PrepareTarget("192.0.2.21"));
    EXPECT_EQ(net.TargetAddress(), ipv4(192, 0, 2, 21));
    EXPECT_TRUE(dialogs.messages.empty());
    // Each successful preparation opens an echo handle of its own, so two targets make two opens.
    EXPECT_EQ(platform.opened, 2);
}

TEST_F(NetUtilEchoTest, UnresolvableHostIsReportedAndOpensNothing)
{
    // The first entry looks like an address, but 256 does not fit in an octet, and the resolver
    // holds no such name either, so both ways of finding an address fail.
    for (const char* host : {"192.0.2.256", "no-such-host", ""}) {
        // The recorder keeps collecting messages, so without this the count of one below would
        // hold for the first host only.
        dialogs.messages.clear();
        EXPECT_FALSE(net.PrepareTarget(host)) << host;
        EXPECT_EQ(net.TargetAddress(), 0xFFFFFFFFu) << host;
        // An assertion that stops the test, because messages[0] is read next and would be out of
        // range if nothing had been reported.
        ASSERT_EQ(dialogs.messages.size(), 1u) << host;
        EXPECT_EQ(dialogs.messages[0].text, "Invalid Host or IP Entered");
        EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:");
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    }
    // The host is resolved before a socket is opened, so a bad name costs no handle and leaves
    // none to close.
    EXPECT_EQ(platform.opened, 0);
}

TEST_F(NetUtilEchoTest, NoIcmpSocketOfEitherKindIsReported)
{
    platform.canOpen = false;
    EXPECT_EQ(net.OpenEchoHandle(), CNetUtil::kInvalidEchoHandle);
    EXPECT_FALSE(net.PrepareTarget("lab-host1"));
    // Two calls have failed by now but one message is expected in all: a refused open must not be
    // reported twice.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Could not create ICMP handle");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Error:");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
}

TEST_F(NetUtilEchoTest, CloseEchoHandleReleasesTheSocketOnce)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    net.CloseEchoHandle();
    // The second call has to find the handle already given up. The system may hand a closed
    // descriptor number to another socket, and closing the number again would then close that one.
    net.CloseEchoHandle();
    EXPECT_EQ(platform.closed, 1);
}

TEST_F(NetUtilEchoTest, PlainEchoSendsTheSizeInBytesOf0x45AndWaits500ms)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    // The arguments are the sender, the number of echoed data bytes and the round trip in
    // milliseconds; the last comes back from RoundTripTime below.
    platform.replyFrom(kHost, 512, 3);
    // The result is text: the size of the data in the reply, "down" when no reply counts, or an
    // empty string when the buffers could not be had.
    EXPECT_EQ(net.EchoOnce(512), "512");
    ASSERT_EQ(platform.attempts.size(), 1u);
    const EchoAttempt& attempt = platform.attempts[0];
    EXPECT_EQ(attempt.destination, kHost);
    EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(512, 0x45));
    EXPECT_EQ(attempt.timeoutMs, 500u);
    // Zero for TTL and flags means that no options were given and the defaults apply, not that a
    // packet with TTL 0 is wanted.
    EXPECT_EQ(attempt.ttl, 0);
    EXPECT_EQ(attempt.flags, 0);
    EXPECT_EQ(net.RoundTripTime(), 3u);
    EXPECT_EQ(net.ReplyAddress(), kHost);
}

TEST_F(NetUtilEchoTest, NonZeroFlagsSendWithTheOptionsAndWait3000ms)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    // Options() gives access to settings that net keeps from one echo to the next, so they are
    // reset before single fields are set.
    net.Options() = EchoOptions{};
    net.Options().Ttl = 2;
    net.Options().Flags = 7;
    platform.replyFrom(kHost, 32, 1);
    EXPECT_EQ(net.EchoOnce(32), "32");
    ASSERT_EQ(platform.attempts.size(), 1u);
    EXPECT_EQ(platform.attempts[0].timeoutMs, 3000u);
    EXPECT_EQ(platform.attempts[0].ttl, 2);
    EXPECT_EQ(platform.attempts[0].flags, 7);

    // A TTL without flags is no echo with options.
    net.Options().Flags = 0;
    // Ttl is still 2 in the stored options here, yet the attempt records 0 and the short time-out.
    // Flags alone decides which of the two ways of sending is taken.
    net.EchoOnce(32);
    EXPECT_EQ(platform.attempts[1].timeoutMs, 500u);
    EXPECT_EQ(platform.attempts[1].ttl, 0);
}

TEST_F(NetUtilEchoTest, NoReplyIsDownAndKeepsTheLastRoundTripTimeAndReplyAddress)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    platform.replyFrom(kHost, 64, 4);
    // This first reply sets the values, 4 ms and kHost, that the failures below must leave alone.
    ASSERT_EQ(net.EchoOnce(64), "64");

    for (const auto kind : {EchoAnswer::Kind::TimedOut, EchoAnswer::Kind::Unreachable, EchoAnswer::Kind::Failed}) {
        platform.answer = EchoAnswer{};
        platform.answer.kind = kind;
        platform.answer.from = kRouter; // an unreachable answer names the router that sent it
        // 1000 microseconds would read as 1 ms and the sender as kRouter, so a failure that
        // overwrote the stored reply would show in both checks below.
        platform.answer.roundTripUs = 1000;
        platform.answer.error = 10013;
        EXPECT_EQ(net.EchoOnce(64), "down");
        EXPECT_EQ(net.RoundTripTime(), 4u);
        EXPECT_EQ(net.ReplyAddress(), kHost);
    }
}

TEST_F(NetUtilEchoTest, TimeExceededCountsAsAReplyFromTheRouter)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    net.Options().Ttl = 1;
    // The flags have to be nonzero, or the TTL of 1 would be left out of the request.
    net.Options().Flags = 7;
    platform.answer = EchoAnswer{};
    platform.answer.kind = EchoAnswer::Kind::TimeExceeded;
    platform.answer.from = kRouter;
    platform.answer.roundTripUs = 2000;
    EXPECT_NE(net.EchoOnce(32), "down");
    // The reply address is that of whoever answered, not of the target; a caller that walks the
    // route by raising the TTL gets each hop's address this way.
    EXPECT_EQ(net.ReplyAddress(), kRouter);
    EXPECT_EQ(net.RoundTripTime(), 2u);
}

TEST_F(NetUtilEchoTest, RoundTripTimeIsZeroBeforeAnyReply)
{
    EXPECT_EQ(net.RoundTripTime(), 0u);
    EXPECT_EQ(net.ReplyAddress(), 0u);
}

TEST_F(NetUtilEchoTest, WithoutAPreparedTargetNothingIsSent)
{
    // A reply is waiting in the fake, so "down" can only mean that nothing was sent.
    platform.replyFrom(kHost, 64, 1);
    EXPECT_EQ(net.EchoOnce(64), "down");
    EXPECT_FALSE(net.PrepareTarget("300.1.1.1"));
    EXPECT_EQ(net.EchoOnce(64), "down");
    EXPECT_TRUE(platform.attempts.empty()) << "the all-ones address would reach every host on the link";
}

TEST_F(NetUtilEchoTest, HardwareAddressIsUpperCaseHexPairsOrEmpty)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    // The bytes are chosen for the formatting: 0x0c must become "0C" with its leading zero, and
    // 0xab must become "AB" in capitals.
    platform.hardware = {0x02, 0x00, 0x00, 0xab, 0x0c, 0x14};
    EXPECT_EQ(net.TargetHardwareAddress(), "02:00:00:AB:0C:14");
    // Calling back() on an empty container is undefined, so the test stops here if no question was
    // asked.
    ASSERT_FALSE(platform.hardwareAsked.empty());
    EXPECT_EQ(platform.hardwareAsked.back(), kHost);

    platform.hardware.clear();
    EXPECT_EQ(net.TargetHardwareAddress(), "");
    // The call was asked for six bytes; a longer address is none it could have given.
    platform.hardware.assign(20, 0x11);
    // Twenty bytes give an empty string, not the first six pairs, so a wrong length is not passed
    // off as an address.
    EXPECT_EQ(net.TargetHardwareAddress(), "");
}

TEST_F(NetUtilEchoTest, AProbeAsksForTheHardwareAddressAfterItsEchoSoASilentHostWaitsOnce)
{
    platform.hardware = {0x02, 0x00, 0x00, 0x00, 0x00, 0x14};
    platform.answer = EchoAnswer{}; // timed out
    // The last argument says whether the caller wants the hardware address at all.
    const EchoProbe silent = probeEcho(net, "lab-host1", 64, true);
    EXPECT_EQ(silent.echoResult, "down");
    // For each hardware question the fake notes how many echoes had gone out before it. A 1 here
    // means the echo went first; asking in the other order would record 0.
    ASSERT_EQ(platform.echoesBeforeHardwareAsked, (std::vector<std::size_t>{1}));
    EXPECT_EQ(platform.hardwareWaits[0], std::chrono::milliseconds::zero()) << "the echo waited out the resolution";
    EXPECT_EQ(silent.hardwareAddress, "02:00:00:00:00:14") << "what the table knows is still shown";

    platform.replyFrom(kHost, 64, 3);
    const EchoProbe live = probeEcho(net, "lab-host1", 64, true);
    EXPECT_EQ(live.echoResult, "64");
    EXPECT_EQ(live.hardwareAddress, "02:00:00:00:00:14");
    // The list grows over both probes: the second question came after the second echo, so it reads
    // 1, 2.
    ASSERT_EQ(platform.echoesBeforeHardwareAsked, (std::vector<std::size_t>{1, 2}));
    // Only an upper limit is checked, because the wait follows the time the echo took; exact
    // values are covered by the table in the next test.
    EXPECT_LE(platform.hardwareWaits[1], platform::kHardwareAddressWait);

    const EchoProbe trace = probeEcho(net, "lab-host1", 64, false);
    EXPECT_EQ(trace.hardwareAddress, "");
    EXPECT_EQ(platform.hardwareWaits.size(), 2u) << "a tool without the column asks nothing";
}

TEST(HardwareAddressWaitAfterEcho, IsNoLongerThanTheAnswerTookAndNothingWithoutOne)
{
    using std::chrono::milliseconds;
    // The wait is the time the echo took, limited to kHardwareAddressWait, and zero without an
    // answer: 3 ms stays 3 ms, 2500 ms is cut to the limit, and "down" gives 0 however long it
    // took. The text "0" is an answer with no data and must not be taken for a failure.
    const struct {
        const char* echoResult;
        milliseconds echoTook;
        milliseconds wait;
    } cases[] = {
        {"64", milliseconds(3), milliseconds(3)},
        {"0", milliseconds(12), milliseconds(12)}, // a router's time-exceeded answer
        {"512", milliseconds(2500), platform::kHardwareAddressWait},
        {"down", milliseconds(500), milliseconds(0)},
        {"down", milliseconds(3000), milliseconds(0)},
        {"", milliseconds(0), milliseconds(0)}, // memory ran out: nothing was sent
    };
    for (const auto& c : cases)
        EXPECT_EQ(hardwareAddressWaitAfterEcho(c.echoResult, c.echoTook), c.wait)
            << '"' << c.echoResult << "\" after " << c.echoTook.count() << " ms";
}

TEST_F(NetUtilEchoTest, NegativeSizeIsAnAllocationFailure)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    // An empty result sets this case apart from "down": the host was not asked, so nothing is
    // known about it.
    EXPECT_EQ(net.EchoOnce(-1), "");
    EXPECT_TRUE(platform.attempts.empty());
}

TEST_F(NetUtilEchoTest, TargetsOfEitherFamilyOnlyWhereTheToolTakesThem)
{
    resolver.addIPv6("lab-far-v6", "2001:db8:3::10");
    // This name gets an address of each family, so the choice between them is made by the code
    // under test and not by the resolver's contents.
    resolver.addresses["lab-dual"] = kHost;
    resolver.addIPv6("lab-dual", "2001:db8:1::20");
    platform.zones["eth0"] = 2;
    struct Case {
        const char* host;
        TargetFamilies families;
        bool prepared;
        // Expected to be false for failed preparations too. The fe80::14%eth9 row comes right
        // after a prepared IPv6 target, so an old answer that lingered would be caught.
        bool ipv6;
        const char* why;
    };
    const Case cases[] = {
        {"2001:db8:3::10", TargetFamilies::IPv4OrIPv6, true, true, "an IPv6 literal"},
        {"[2001:db8:3::10]", TargetFamilies::IPv4OrIPv6, true, true, "bracketed"},
        {"lab-far-v6", TargetFamilies::IPv4OrIPv6, true, true, "a name with only an IPv6 address"},
        {"lab-dual", TargetFamilies::IPv4OrIPv6, true, false, "a dual-stack name keeps its IPv4 address"},
        {"::ffff:192.0.2.20", TargetFamilies::IPv4OrIPv6, true, false, "IPv4-mapped is IPv4"},
        {"fe80::14%eth0", TargetFamilies::IPv4OrIPv6, true, true, "a zone naming an interface"},
        {"fe80::14%eth9", TargetFamilies::IPv4OrIPv6, false, false, "a zone naming none"},
        {"2001:db8:3::10", TargetFamilies::IPv4Only, false, false, "a tool of IPv4 rows"},
        {"lab-far-v6", TargetFamilies::IPv4Only, false, false, "nor by name"},
        {"lab-dual", TargetFamilies::IPv4Only, true, false, "IPv4 as ever"},
    };
    for (const Case& c : cases) {
        const auto failure = net.TryPrepareTarget(c.host, c.families);
        // TryPrepareTarget returns the failure, so an empty result means success, the opposite
        // sense of PrepareTarget's bool.
        EXPECT_EQ(!failure, c.prepared) << c.host << ": " << c.why;
        if (failure) {
            EXPECT_EQ(failure->text, "Invalid Host or IP Entered") << c.host;
            EXPECT_EQ(failure->caption, "Ping Status:") << c.host;
        }
        EXPECT_EQ(net.TargetIsIPv6(), c.ipv6) << c.host << ": " << c.why;
        if (c.prepared && !c.ipv6) {
            EXPECT_EQ(net.TargetAddress(), kHost) << c.host;
        }
        // Closed in every round so that no row starts with the handle of the row before.
        net.CloseEchoHandle();
    }
}

TEST_F(NetUtilEchoTest, NoIcmpv6SocketIsReportedAsForIPv4)
{
    platform.canOpen = false;
    const auto failure = net.TryPrepareTarget("2001:db8:1::20", TargetFamilies::IPv4OrIPv6);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Could not create ICMP handle");
    EXPECT_EQ(failure->caption, "Ping Error:");
}

TEST_F(NetUtilEchoTest, IPv6EchoesCarryTheSizeOptionsAndZoneOfTheirIPv4Twins)
{
    platform.zones["eth0"] = 2;
    ASSERT_FALSE(net.TryPrepareTarget("fe80::14%eth0", TargetFamilies::IPv4OrIPv6));
    // The sender argument is an IPv4 address, which has no meaning for this target, so it is left
    // at 0.
    platform.replyFrom(0, 32, 7);
    EXPECT_EQ(net.EchoOnce(32), "32");
    EXPECT_EQ(net.RoundTripTime(), 7u);
    ASSERT_EQ(platform.attempts6.size(), 1u);
    EXPECT_TRUE(platform.attempts.empty()) << "nothing over ICMPv4";
    const EchoAttempt& plain = platform.attempts6.back();
    // The zone is not part of the sixteen address bytes; %eth0 travels separately as scope 2, the
    // index given to the fake above.
    EXPECT_EQ(plain.destination, parseIPv6Literal("fe80::14")->ipv6Bytes());
    EXPECT_EQ(plain.scopeId, 2u);
    EXPECT_EQ(plain.data, std::vector<std::uint8_t>(32, 0x45));
    EXPECT_EQ(plain.ttl, 0);
    EXPECT_EQ(plain.timeoutMs, 500u);

    net.Options().Ttl = 5;
    net.Options().Tos = 0x20;
    net.Options().Flags = 2;
    platform.answer = EchoAnswer{};
    platform.answer.kind = EchoAnswer::Kind::TimeExceeded;
    platform.answer.roundTripUs = 3000;
    // The answer carries no data, so its size is reported as "0", which still differs from "down".
    EXPECT_EQ(net.EchoOnce(16), "0") << "a router's time-exceeded answer counts, as for IPv4";
    // Fetched again because a container that grows may move its elements; the reference named
    // plain is not used after the second echo.
    const EchoAttempt& limited = platform.attempts6.back();
    EXPECT_EQ(limited.ttl, 5);
    EXPECT_EQ(limited.tos, 0x20);
    EXPECT_TRUE(limited.flags & platform::kDontFragment);
    EXPECT_EQ(limited.timeoutMs, 3000u);

    for (const auto kind : {EchoAnswer::Kind::Unreachable, EchoAnswer::Kind::TimedOut, EchoAnswer::Kind::Failed}) {
        platform.answer.kind = kind;
        EXPECT_EQ(net.EchoOnce(16), "down");
    }
    EXPECT_EQ(net.RoundTripTime(), 3u) << "kept from the last answer";

    // IPv4 option bytes have no IPv6 counterpart: such an echo is not sent.
    const std::uint8_t route[] = {0x83, 3, 4};
    net.Options().OptionsSize = sizeof route;
    // Only a pointer is stored, so the array has to stay alive until EchoOnce has returned.
    net.Options().OptionsData = route;
    const auto sent = platform.attempts6.size();
    EXPECT_EQ(net.EchoOnce(16), "down");
    EXPECT_EQ(platform.attempts6.size(), sent);
}

TEST_F(NetUtilEchoTest, TheHardwareAddressOfAnIPv6TargetComesFromNeighbourDiscovery)
{
    ASSERT_FALSE(net.TryPrepareTarget("2001:db8:1::20", TargetFamilies::IPv4OrIPv6));
    platform.hardware = {0x02, 0x00, 0x00, 0x00, 0x00, 0x14};
    EXPECT_EQ(net.TargetHardwareAddress(), "02:00:00:00:00:14");
    ASSERT_EQ(platform.hardwareAsked6.size(), 1u);
    EXPECT_EQ(platform.hardwareAsked6[0].first, parseIPv6Literal("2001:db8:1::20")->ipv6Bytes());
    // A literal without a zone is asked for with scope 0.
    EXPECT_EQ(platform.hardwareAsked6[0].second, 0u);
    // The IPv4 lookup must stay unused, since an IPv6 target has no IPv4 address to ask about.
    EXPECT_TRUE(platform.hardwareAsked.empty());
}

} // namespace
