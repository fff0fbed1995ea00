// The echo half of CNetUtil over a fake network, resolver and user.
#include "device/icmp/CNetUtil.h"

#include "tests/support/FakeIcmpNetwork.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/RecordingUserDialogs.h"

#include <gtest/gtest.h>

namespace {


const std::uint32_t kHost = ipv4(192, 0, 2, 20);
const std::uint32_t kRouter = ipv4(192, 0, 2, 1);

class NetUtilEchoTest : public ::testing::Test {
protected:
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
    EXPECT_EQ(platform.opened, 2);
}

TEST_F(NetUtilEchoTest, UnresolvableHostIsReportedAndOpensNothing)
{
    for (const char* host : {"192.0.2.256", "no-such-host", ""}) {
        dialogs.messages.clear();
        EXPECT_FALSE(net.PrepareTarget(host)) << host;
        EXPECT_EQ(net.TargetAddress(), 0xFFFFFFFFu) << host;
        ASSERT_EQ(dialogs.messages.size(), 1u) << host;
        EXPECT_EQ(dialogs.messages[0].text, "Invalid Host or IP Entered");
        EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:");
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    }
    EXPECT_EQ(platform.opened, 0);
}

TEST_F(NetUtilEchoTest, NoIcmpSocketOfEitherKindIsReported)
{
    platform.canOpen = false;
    EXPECT_EQ(net.OpenEchoHandle(), CNetUtil::kInvalidEchoHandle);
    EXPECT_FALSE(net.PrepareTarget("lab-host1"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Could not create ICMP handle");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Error:");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
}

TEST_F(NetUtilEchoTest, CloseEchoHandleReleasesTheSocketOnce)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    net.CloseEchoHandle();
    net.CloseEchoHandle();
    EXPECT_EQ(platform.closed, 1);
}

TEST_F(NetUtilEchoTest, PlainEchoSendsTheSizeInBytesOf0x45AndWaits500ms)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    platform.replyFrom(kHost, 512, 3);
    EXPECT_EQ(net.EchoOnce(512), "512");
    ASSERT_EQ(platform.attempts.size(), 1u);
    const EchoAttempt& attempt = platform.attempts[0];
    EXPECT_EQ(attempt.destination, kHost);
    EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(512, 0x45));
    EXPECT_EQ(attempt.timeoutMs, 500u);
    EXPECT_EQ(attempt.ttl, 0);
    EXPECT_EQ(attempt.flags, 0);
    EXPECT_EQ(net.RoundTripTime(), 3u);
    EXPECT_EQ(net.ReplyAddress(), kHost);
}

TEST_F(NetUtilEchoTest, NonZeroFlagsSendWithTheOptionsAndWait3000ms)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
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
    net.EchoOnce(32);
    EXPECT_EQ(platform.attempts[1].timeoutMs, 500u);
    EXPECT_EQ(platform.attempts[1].ttl, 0);
}

TEST_F(NetUtilEchoTest, NoReplyIsDownAndKeepsTheLastRoundTripTimeAndReplyAddress)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    platform.replyFrom(kHost, 64, 4);
    ASSERT_EQ(net.EchoOnce(64), "64");

    for (const auto kind : {EchoAnswer::Kind::TimedOut, EchoAnswer::Kind::Unreachable, EchoAnswer::Kind::Failed}) {
        platform.answer = EchoAnswer{};
        platform.answer.kind = kind;
        platform.answer.from = kRouter; // an unreachable answer names the router that sent it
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
    net.Options().Flags = 7;
    platform.answer = EchoAnswer{};
    platform.answer.kind = EchoAnswer::Kind::TimeExceeded;
    platform.answer.from = kRouter;
    platform.answer.roundTripUs = 2000;
    EXPECT_NE(net.EchoOnce(32), "down");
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
    platform.replyFrom(kHost, 64, 1);
    EXPECT_EQ(net.EchoOnce(64), "down");
    EXPECT_FALSE(net.PrepareTarget("300.1.1.1"));
    EXPECT_EQ(net.EchoOnce(64), "down");
    EXPECT_TRUE(platform.attempts.empty()) << "the all-ones address would reach every host on the link";
}

TEST_F(NetUtilEchoTest, HardwareAddressIsUpperCaseHexPairsOrEmpty)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    platform.hardware = {0x02, 0x00, 0x00, 0xab, 0x0c, 0x14};
    EXPECT_EQ(net.TargetHardwareAddress(), "02:00:00:AB:0C:14");
    ASSERT_FALSE(platform.hardwareAsked.empty());
    EXPECT_EQ(platform.hardwareAsked.back(), kHost);

    platform.hardware.clear();
    EXPECT_EQ(net.TargetHardwareAddress(), "");
    // The call was asked for six bytes; a longer address is none it could have given.
    platform.hardware.assign(20, 0x11);
    EXPECT_EQ(net.TargetHardwareAddress(), "");
}

TEST_F(NetUtilEchoTest, NegativeSizeIsAnAllocationFailure)
{
    ASSERT_TRUE(net.PrepareTarget("lab-host1"));
    EXPECT_EQ(net.EchoOnce(-1), "");
    EXPECT_TRUE(platform.attempts.empty());
}

} // namespace
