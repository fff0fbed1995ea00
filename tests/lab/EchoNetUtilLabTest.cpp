// The echo half of CNetUtil over the kernel's sockets and neighbour table, as the tools use it:
// PrepareTarget, hardware address, EchoOnce, CloseEchoHandle.
#include "device/icmp/CNetUtil.h"
#include "device/icmp/IcmpPlatform.h"
#include "tests/support/RecordingUserDialogs.h"

#include "tests/lab/EchoLabSupport.h"
#include "tests/lab/LabGuard.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <vector>

namespace {

using echo_lab::address;
using echo_lab::macOf;
using echo_lab::PingGroupRange;
using echo_lab::since;
using namespace std::chrono_literals;

// Within the client link's own subnet, so an echo here first needs a hardware address that nobody
// supplies.
constexpr char kSilentAddress[] = "192.0.2.99";
// Reached through the gateway, which refuses it only while a GatewayRefuses object for this
// address is alive.
constexpr char kRefusedAddress[] = "203.0.113.77";

// Each test gets a fresh CNetUtil, but the echo socket sits behind the process-wide
// icmpPlatform(). That is why it is closed both before and after a test; GoogleTest runs TearDown
// even when an assertion ended the body early.
class EchoNetUtilLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        // A socket left open by an earlier test would hide what this one opens.
        icmpPlatform().closeEcho();
    }
    void TearDown() override { net.CloseEchoHandle(); }

    // One tool step up to the echo: the target is prepared, the echo is the caller's.
    void prepare(const char* host)
    {
        // A test may prepare several targets in a row, so the previous handle is closed first. The
        // last reply held in net survives this, which the tests of unanswered echoes depend on.
        net.CloseEchoHandle();
        // ASSERT_TRUE returns from this helper only, not from the test that called it.
        ASSERT_TRUE(net.PrepareTarget(host)) << host;
    }

    // Never handed to net, yet its messages are recorded here. Declared before net, it is built
    // first and destroyed last.
    RecordingUserDialogs dialogs;
    // The callable returns an empty optional, so net gets no adapter list from it.
    CNetUtil net{[] { return std::optional<std::vector<platform::AdapterInfo>>{}; }};
};

TEST_F(EchoNetUtilLab, OnLinkHostRepliesWithItsRealHardwareAddress)
{
    // Forgotten first, so the lookup has to resolve it on the wire.
    echo_lab::forgetNeighbour(lab::kHost1Address);
    prepare(lab::kHost1Name);
    EXPECT_EQ(net.TargetAddress(), address(lab::kHost1Address));
    EXPECT_EQ(net.TargetHardwareAddress(), macOf("sdl-host1"));
    // EchoOnce reports an answer as the data size in text, and a missing answer as "down".
    EXPECT_EQ(net.EchoOnce(64), "64");
    EXPECT_EQ(net.ReplyAddress(), address(lab::kHost1Address));
    EXPECT_LT(net.RoundTripTime(), 100u);
}

TEST_F(EchoNetUtilLab, OwnAddressesAndNonUnicastTargetsNeedNoResolving)
{
    struct Case {
        const char* host;
        std::string hardwareAddress;
    };
    const Case cases[] = {
        {lab::kClientAddress, echo_lab::upperCase(lab::kClientMac)}, // the interface that holds it
        {"127.0.0.1", ""},                                           // loopback has no hardware address
        {"192.0.2.255", ""},                                         // the link's broadcast address
    };
    for (const Case& c : cases) {
        prepare(c.host);
        // Started after prepare, so that only the hardware address lookup is timed.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(net.TargetHardwareAddress(), c.hardwareAddress) << c.host;
        EXPECT_LT(since(start), 100ms) << c.host;
    }
}

TEST_F(EchoNetUtilLab, HardwareAddressIsResolvedEvenWithoutTheRightToAskTheKernel)
{
    echo_lab::forgetNeighbour(lab::kHost2Address);
    prepare(lab::kHost2Name);
    // Dropped only after the entry is forgotten, since changing the neighbour table needs this
    // capability itself.
    echo_lab::WithoutCapability noAdmin(CAP_NET_ADMIN);
    ASSERT_TRUE(noAdmin.ok());
    EXPECT_EQ(net.TargetHardwareAddress(), macOf("sdl-host2"));
}

TEST_F(EchoNetUtilLab, SilentAddressIsDownAfter500msAndKeepsTheLastReply)
{
    prepare(lab::kHost1Address);
    ASSERT_EQ(net.EchoOnce(64), "64");
    // Kept from the answered echo, to show below that a timeout does not overwrite it.
    const auto roundTrip = net.RoundTripTime();

    // A resolution still pending from an earlier test could fail during this wait and end it
    // early; without an entry the full timeout is measured.
    echo_lab::forgetNeighbour(kSilentAddress);
    prepare(kSilentAddress);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(net.EchoOnce(64), "down");
    const auto elapsed = since(start);
    // The limits leave 5 ms below the 500 ms timeout for timer rounding and 150 ms above it for
    // scheduling.
    EXPECT_GE(elapsed, 495ms);
    EXPECT_LT(elapsed, 650ms);
    EXPECT_EQ(net.RoundTripTime(), roundTrip);
    EXPECT_EQ(net.ReplyAddress(), address(lab::kHost1Address));
}

TEST_F(EchoNetUtilLab, SilentAddressHasNoHardwareAddressAfterABoundedWait)
{
    echo_lab::forgetNeighbour(kSilentAddress);
    prepare(kSilentAddress);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(net.TargetHardwareAddress(), "");
    EXPECT_LT(since(start), 1200ms);
}

TEST_F(EchoNetUtilLab, AnAnsweredEchoLeavesTheHardwareAddressInTheTableAndALookupThatMayNotWaitSendsNothing)
{
    echo_lab::forgetNeighbour(lab::kHost1Address);
    prepare(lab::kHost1Address);
    ASSERT_EQ(net.EchoOnce(64), "64");
    // A wait of 0 ms can only report what the table already holds.
    EXPECT_EQ(net.TargetHardwareAddress(0ms), macOf("sdl-host1")) << "the echo could only go out once it was known";

    echo_lab::forgetNeighbour(kSilentAddress);
    prepare(kSilentAddress);
    EXPECT_EQ(net.TargetHardwareAddress(0ms), "");
    // Must run before the echo below, because sending to this address makes the kernel create an
    // entry. Even an unfinished entry would show up in this output.
    EXPECT_EQ(echo_lab::runCommand(std::string("ip neigh show to ") + kSilentAddress).output, "")
        << "no resolution is started for an answer nobody waits for";
    EXPECT_EQ(net.EchoOnce(64), "down");
    // The table may now hold an entry for the address, but one without a hardware address, so the
    // result stays empty.
    EXPECT_EQ(net.TargetHardwareAddress(0ms), "") << "nor does the echo's own resolution answer for a silent host";
}

TEST_F(EchoNetUtilLab, FarHostRepliesButHasNoHardwareAddress)
{
    prepare(lab::kFarName);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(net.TargetHardwareAddress(), "");
    EXPECT_LT(since(start), 100ms) << "a host behind a router needs no resolving";
    EXPECT_EQ(net.EchoOnce(64), "64");
    EXPECT_EQ(net.ReplyAddress(), address(lab::kFarAddress));
}

TEST_F(EchoNetUtilLab, TtlOneTowardsTheFarHostIsAnsweredByTheGateway)
{
    prepare(lab::kFarName);
    // Starting from fresh options leaves the fields not set below at their defaults.
    net.Options() = EchoOptions{};
    net.Options().Ttl = 1;
    net.Options().Flags = 7;
    // The gateway lowers TTL 1 to 0 and reports time exceeded. That counts as a reply here, unlike
    // the unreachable report in the next test.
    EXPECT_NE(net.EchoOnce(32), "down");
    EXPECT_EQ(net.ReplyAddress(), address(lab::kGatewayAddress));
}

TEST_F(EchoNetUtilLab, UnreachableDestinationIsDownAndKeepsTheLastReply)
{
    prepare(lab::kFarName);
    ASSERT_EQ(net.EchoOnce(64), "64");
    const auto roundTrip = net.RoundTripTime();
    echo_lab::GatewayRefuses refusal(kRefusedAddress);
    ASSERT_TRUE(refusal.ok()) << refusal.why();
    prepare(kRefusedAddress);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(net.EchoOnce(64), "down");
    // The limit lies below the 500 ms timeout, so a refusal that was ignored and waited out would
    // fail here.
    EXPECT_LT(since(start), 400ms) << "the refusal is the answer; nothing is left to wait for";
    EXPECT_EQ(net.RoundTripTime(), roundTrip);
    EXPECT_EQ(net.ReplyAddress(), address(lab::kFarAddress)) << "the refusing router is no reply";
}

TEST_F(EchoNetUtilLab, WithoutAnyIcmpSocketTheUserLearnsWhy)
{
    // An ICMP socket can be had as a datagram socket, through ping_group_range, or as a raw one,
    // through CAP_NET_RAW. Both ways must be shut for opening to fail.
    PingGroupRange nobody(PingGroupRange::kNobody);
    echo_lab::WithoutCapability noRaw(CAP_NET_RAW);
    ASSERT_TRUE(noRaw.ok());
    EXPECT_FALSE(net.PrepareTarget(lab::kHost1Name));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Could not create ICMP handle");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Error:");
}

TEST_F(EchoNetUtilLab, WithoutAnyIcmpv6SocketTheUserLearnsWhy)
{
    PingGroupRange nobody(PingGroupRange::kNobody);
    echo_lab::WithoutCapability noRaw(CAP_NET_RAW);
    ASSERT_TRUE(noRaw.ok());
    // The failure comes back as a value holding text and caption, so the test reads it directly
    // instead of through dialogs.
    const auto failure = net.TryPrepareTarget(lab::kHost1Address6, TargetFamilies::IPv4OrIPv6);
    net.CloseEchoHandle();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "Could not create ICMP handle");
    EXPECT_EQ(failure->caption, "Ping Error:");
}

// The bytes on the wire, as the target's own capture sees them, not as our code believes.
struct CapturedPacket {
    std::vector<std::uint8_t> bytes; // from the IP header on
};

// Turns the output of tcpdump -x into packets. A summary line containing " IP " starts a packet,
// and the indented hex lines after it fill it: "0x0000:  4500 0054" adds 0x45, 0x00, 0x00, 0x54.
std::vector<CapturedPacket> parseTcpdumpHex(const std::string& output)
{
    std::vector<CapturedPacket> packets;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find("0x");
        const auto colon = line.find(':', at == std::string::npos ? 0 : at);
        // A data line has "0x" as its first text and a colon after it; an offset elsewhere in a
        // line does not count.
        if (at == std::string::npos || colon == std::string::npos || line.find_first_not_of(" \t") != at) {
            if (line.find(" IP ") != std::string::npos)
                packets.emplace_back();
            continue;
        }
        // Hex before the first summary line belongs to no packet and is dropped.
        if (packets.empty())
            continue;
        std::istringstream words(line.substr(colon + 1));
        std::string word;
        while (words >> word)
            for (std::size_t i = 0; i + 1 < word.size(); i += 2)
                packets.back().bytes.push_back(static_cast<std::uint8_t>(std::stoul(word.substr(i, 2), nullptr, 16)));
    }
    return packets;
}

TEST_F(EchoNetUtilLab, RequestsLeaveWithTheirDataAndOptionsOnTheWire)
{
    // tcpdump writes "listening on" to stderr, hence 2>&1. It ends after two requests, or after 10
    // seconds, so the reads below cannot block forever.
    FILE* capture = ::popen("ip netns exec sdl-host1 timeout 10 tcpdump -i eth0 -n -l -x -c 2 "
                            "'icmp[icmptype] == icmp-echo' 2>&1",
                            "r");
    ASSERT_NE(capture, nullptr);
    std::string output;
    char line[512];
    // Nothing may be sent before the capture listens.
    while (std::fgets(line, sizeof line, capture)) {
        output += line;
        if (output.find("listening on") != std::string::npos)
            break;
    }
    ASSERT_NE(output.find("listening on"), std::string::npos) << output;

    prepare(lab::kHost1Name);
    // Sent before any option is set, so the first captured packet shows the defaults.
    EXPECT_EQ(net.EchoOnce(512), "512");
    net.Options() = EchoOptions{};
    net.Options().Ttl = 9;
    net.Options().Tos = 0x20;
    net.Options().Flags = 2; // don't fragment
    EXPECT_EQ(net.EchoOnce(32), "32");

    while (std::fgets(line, sizeof line, capture))
        output += line;
    ::pclose(capture);
    const auto packets = parseTcpdumpHex(output);
    ASSERT_EQ(packets.size(), 2u) << output;

    const auto& plain = packets[0].bytes;
    ASSERT_GE(plain.size(), 20u) << output;
    // The low four bits count 4-byte words: 0x45 gives 5 * 4 = 20 bytes. With 8 bytes of ICMP
    // header and 512 of data the packet is then 540 bytes long.
    const std::size_t headerSize = (plain[0] & 0x0F) * 4u;
    ASSERT_EQ(plain.size(), headerSize + 8 + 512) << output;
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin() + static_cast<long>(headerSize) + 8, plain.end()),
              std::vector<std::uint8_t>(512, 0x45));
    EXPECT_EQ(plain[8], 64) << "default TTL";
    EXPECT_EQ(plain[6] & 0x40, 0) << "no don't-fragment bit without options";

    const auto& optioned = packets[1].bytes;
    ASSERT_GE(optioned.size(), 20u) << output;
    EXPECT_EQ(optioned[8], 9) << "TTL from the options";
    EXPECT_EQ(optioned[1], 0x20) << "type of service from the options";
    // The flags are the top three bits of byte 6, so the option value 2 appears as 2 << 5 = 0x40.
    EXPECT_EQ(optioned[6] & 0x40, 0x40) << "don't-fragment bit from the flags";
}

} // namespace
