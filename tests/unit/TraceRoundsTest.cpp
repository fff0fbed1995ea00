// A trace repeated in rounds, per hop as mtr's report shows it: the nodes seen (all of an
// equal-cost hop), loss, last, mean, best, worst and deviation.
#include "device/icmp/TraceRounds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::string>;
constexpr std::optional<std::uint32_t> lost = std::nullopt;

struct Echo {
    int hop;
    std::optional<std::uint32_t> rtt;
    const char* host;
};

TraceRounds roundsOf(const std::vector<std::vector<Echo>>& rounds)
{
    TraceRounds table;
    for (const auto& round : rounds) {
        for (const Echo& echo : round)
            table.add(echo.hop, echo.rtt, echo.host);
    }
    return table;
}

} // namespace

TEST(TraceRounds, EachHopShowsItsNodesLossAndRoundTripsOverTheRounds)
{
    // Hop 1 answers always from one router; hop 2 is an equal-cost hop answering from two
    // routers in turn and losing one echo; hop 3, the destination, was first reached in round 2
    // (round 1 ended at hop 2), so only three of its echoes were sent, one of them lost.
    const TraceRounds table = roundsOf({
        {{1, 1, "r1 [192.0.2.1]"}, {2, 4, "198.51.100.1"}},
        {{1, 3, "r1 [192.0.2.1]"}, {2, lost, ""}, {3, 10, "far [203.0.113.10]"}},
        {{1, 2, "r1 [192.0.2.1]"}, {2, 6, "198.51.100.2"}, {3, 12, "far [203.0.113.10]"}},
        {{1, 2, "r1 [192.0.2.1]"}, {2, 8, "198.51.100.1"}, {3, lost, ""}},
    });
    ASSERT_EQ(table.hopCount(), 3);
    EXPECT_EQ(table.rowTexts(1), (Row{"1", "0.0%", "4", "2", "2.0", "1", "3", "0.7", "r1 [192.0.2.1]"}));
    EXPECT_EQ(table.rowTexts(2), (Row{"2", "25.0%", "4", "8", "6.0", "4", "8", "1.6", "198.51.100.1, 198.51.100.2"}));
    // The last echo was lost: Last shows the last reply.
    EXPECT_EQ(table.rowTexts(3), (Row{"3", "33.3%", "3", "12", "11.0", "10", "12", "1.0", "far [203.0.113.10]"}));
    EXPECT_EQ(table.hop(2)->echoes.size(), 4u);
    EXPECT_EQ(table.hop(4), nullptr);
    EXPECT_TRUE(table.rowTexts(4).empty());
}

TEST(TraceRounds, AHopThatNeverAnsweredAndANodeWhoseNameWasFoundLater)
{
    const TraceRounds table = roundsOf({
        {{1, 5, "192.0.2.1"}, {2, lost, ""}},
        {{1, 7, "r1 [192.0.2.1]"}, {2, lost, ""}},
        {{1, 6, "192.0.2.1"}, {2, lost, ""}},
    });
    // One node, shown with its name once it has one.
    EXPECT_EQ(table.rowTexts(1), (Row{"1", "0.0%", "3", "6", "6.0", "5", "7", "0.8", "r1 [192.0.2.1]"}));
    EXPECT_EQ(table.rowTexts(2), (Row{"2", "100.0%", "3", "*", "*", "*", "*", "*", "Host Unreachable"}));
}

TEST(TraceRounds, StartAfreshWhenCleared)
{
    TraceRounds table = roundsOf({{{1, 5, "192.0.2.1"}, {2, 9, "192.0.2.9"}}});
    table.clear();
    EXPECT_EQ(table.hopCount(), 0);
    table.add(1, 3, "192.0.2.7");
    EXPECT_EQ(table.rowTexts(1), (Row{"1", "0.0%", "1", "3", "3.0", "3", "3", "0.0", "192.0.2.7"}));
    EXPECT_EQ(TraceRounds::columns().size(), table.rowTexts(1).size());
}

TEST(TraceRounds, TheAddressOfAHostText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"r1 [192.0.2.1]", "192.0.2.1"},
        {"192.0.2.1", "192.0.2.1"},
        {"gw6 [2001:db8::1]", "2001:db8::1"},
        {"buffer too small [192.0.2.5]", "192.0.2.5"},
        {"2001:db8::1", "2001:db8::1"},
        {"", ""},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(hostTextAddress(text), address) << text;
}
