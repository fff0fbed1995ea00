// Inputs, sweeps, hop rules and row texts of Ping, Network Scan and Trace Route.
#include "device/icmp/PingJob.h"
#include "device/icmp/ProbeTargets.h"
#include "device/icmp/ScanJob.h"

#include <gtest/gtest.h>

#include <optional>

#include <climits>

namespace {

// Lists the addresses of a sweep; the first four texts are the start address, the last four the
// end. hasStep must be called before each read of currentAddress, since it also puts the address
// of that step there. The cap of 1000 makes a sweep that never ends fail its comparison instead of
// hanging the test.
std::vector<std::string> scanJobAddresses(const std::array<std::string, 8>& octetTexts)
{
    ScanJob job;
    job.octetTexts = octetTexts;
    std::vector<std::string> addresses;
    for (int index = 0; job.hasStep(index) && index < 1000; ++index)
        addresses.push_back(job.currentAddress);
    return addresses;
}

} // namespace

// Leading blanks and one sign are accepted, reading stops at the first character that is no digit,
// and text without a number gives 0. Values outside int are clamped: 99999999999 becomes INT_MAX,
// where merely keeping the low 32 bits would give 1215752191. There is no octet limit here, so 256
// stays 256.
TEST(LeadingInt, ReadsLikeTheCLibrary)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},          {"abc", 0},         {"3", 3},           {"30", 30},       {"12abc", 12},
        {"  7", 7},       {"-4", -4},         {"+5", 5},          {"1 2", 1},       {"0", 0},
        {"256", 256},     {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"4.5", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(PacketSize, EntriesSortInAddedOrderAndMapToSizes)
{
    const auto& entries = packetSizeEntries();
    ASSERT_EQ(entries, (std::vector<std::string>{"  64k", " 128k", " 256k", " 512k"}));
    // A blank sorts before any digit, so "  64k" with its two blanks precedes " 128k". Without
    // them "64k" would come last and the positions below would map to the wrong sizes.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end())) << "the leading blanks keep 64 first";
    // Positions outside the list, here -1 and 4, fall back to 64.
    const struct {
        int position;
        int size;
    } cases[] = {{-1, 64}, {0, 64}, {1, 128}, {2, 256}, {3, 512}, {4, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(packetSizeOfEntry(c.position), c.size) << c.position;
}

TEST(ScanJob, ConvertsTheOctetTextsAndWritesEachAddress)
{
    EXPECT_EQ(scanJobAddresses({"192", "168", "1", "1", "192", "168", "1", "3"}),
              (std::vector<std::string>{"192.168.1.1", "192.168.1.2", "192.168.1.3"}));
    // Empty texts read as 0, and since the end address belongs to the sweep, equal start and end
    // still give one address.
    EXPECT_EQ(scanJobAddresses({"", "", "", "", "", "", "", ""}), (std::vector<std::string>{"0.0.0.0"}));
    EXPECT_EQ(scanJobAddresses({"10x", "0", "0", "9", "10", "0", "0", "8"}), (std::vector<std::string>{}));
}

TEST(PingJob, HasOneStepPerEcho)
{
    PingJob job;
    // An empty entry reads as 0 echoes. Steps count from 0, so a count of 3 has steps 0 to 2, and
    // a negative count has none.
    job.echoCount = leadingInt("");
    EXPECT_FALSE(job.hasStep(0));
    job.echoCount = 3;
    EXPECT_TRUE(job.hasStep(2));
    EXPECT_FALSE(job.hasStep(3));
    job.echoCount = -2;
    EXPECT_FALSE(job.hasStep(0));
}

TEST(TraceSendsHop, EndRules)
{
    // Network order puts the first octet in the lowest byte on a little-endian machine: CB, 7E,
    // 00, 0A are 203, 126, 0, 10.
    constexpr std::uint32_t kDestination = 0x0A007ECB; // 203.126.0.10 in network order
    constexpr std::uint32_t kRouter = 0x0100A8C0;
    const struct {
        const char* name;
        int hop;
        int maxHops;
        std::uint32_t destination;
        std::uint32_t lastReply;
        bool sent;
    } cases[] = {
        {"no destination, nothing to trace", 1, 3, 0, 0, false},
        {"the first hop", 1, 3, kDestination, 0, true},
        {"a router answered the hop before", 2, 3, kDestination, kRouter, true},
        {"the last hop Max Hops allows", 3, 3, kDestination, kRouter, true},
        {"past Max Hops", 4, 3, kDestination, kRouter, false},
        {"the destination answered", 2, 3, kDestination, kDestination, false},
        {"Max Hops 0", 1, 0, kDestination, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(traceSendsHop(c.hop, c.maxHops, c.destination, c.lastReply), c.sent) << c.name;
}

// The last reply is ignored on hop 1, so an answer left from before cannot end a new trace: the
// same pair of addresses sends hop 1 but not hop 4. Here a missing destination is an empty
// optional, not the address 0.
TEST(TraceRule, AnIPv6DestinationEndsTheTraceWhenItAnswersItself)
{
    const HostAddress far = *parseIPv6Literal("2001:db8:3::10");
    const HostAddress router = *parseIPv6Literal("2001:db8:2::2");
    const HostAddress none = HostAddress::ipv6({});
    struct Case {
        const char* name;
        int hop;
        std::optional<HostAddress> destination;
        HostAddress lastReply;
        bool sent;
    };
    const Case cases[] = {
        {"first hop, whatever answered before", 1, far, far, true},
        {"a router answered the last hop", 3, far, router, true},
        {"nobody answered yet", 2, far, none, true},
        {"the destination answered", 4, far, far, false},
        {"no destination", 1, std::nullopt, none, false},
        {"past the maximum", 31, far, router, false},
        {"an IPv4 answer is not the IPv6 destination", 2, far, HostAddress::ipv4(0), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(traceSendsHop(c.hop, 30, c.destination, c.lastReply), c.sent) << c.name;
}

TEST(RowTexts, CountsHardwareAddressesAndRoundTrips)
{
    EXPECT_EQ(countText(0), "1");
    EXPECT_EQ(countText(41), "42");
    EXPECT_EQ(hardwareAddressText(""), "---");
    EXPECT_EQ(hardwareAddressText("02:00:00:00:00:14"), "02:00:00:00:00:14");
    // Padding fills up to two characters and never cuts, so 1234 stays whole.
    EXPECT_EQ(paddedRoundTripText(0), " 0");
    EXPECT_EQ(paddedRoundTripText(5), " 5");
    EXPECT_EQ(paddedRoundTripText(12), "12");
    EXPECT_EQ(paddedRoundTripText(1234), "1234");
    EXPECT_EQ(plainRoundTripText(5), "5");
    EXPECT_EQ(plainRoundTripText(4294967295u), "4294967295");
}

TEST(RowTexts, TraceRows)
{
    EXPECT_EQ(traceHostText("192.0.2.1", "lab-gw"), "lab-gw [192.0.2.1]");
    EXPECT_EQ(traceHostText("192.0.2.1", ""), "192.0.2.1");
    // The name is not interpreted: text that reads like an error message is shown as a host name
    // too.
    EXPECT_EQ(traceHostText("192.0.2.1", "buffer too small"), "buffer too small [192.0.2.1]");

    EXPECT_EQ(traceRowTexts(2, "32", 7, "lab-r2 [198.51.100.2]"),
              (std::vector<std::string>{"2", " 7", "lab-r2 [198.51.100.2]"}));
    // "down" overrides the other arguments: the 7 and the host passed in give way to "*" and "Host
    // Unreachable".
    EXPECT_EQ(traceRowTexts(3, "down", 7, "lab-r2 [198.51.100.2]"),
              (std::vector<std::string>{"3", "*", "Host Unreachable"}));
}

// The cut is at the first blank, but a blank in first place does not count, so " leading" stays
// whole instead of becoming empty.
TEST(DoubleClick, TraceRowHostIsTheNameBeforeTheBlank)
{
    const struct {
        const char* column;
        const char* host;
    } cases[] = {
        {"lab-far [203.0.113.10]", "lab-far"},
        {"203.0.113.10", "203.0.113.10"},
        {"Host Unreachable", "Host"},
        {" leading", " leading"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(traceRowHost(c.column), c.host) << '"' << c.column << '"';
}
