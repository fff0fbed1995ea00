// The figures a ping graph shows: loss, extremes, mean and deviation of a run's round trips, and
// the newest echoes a graph keeps once a long run wraps its history around.
#include "device/icmp/RoundTripHistory.h"
#include "device/icmp/RoundTripStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr std::optional<std::uint32_t> lost = std::nullopt;

struct StatisticsCase {
    const char* name;
    std::vector<std::optional<std::uint32_t>> echoes;
    double lossPercent;
    std::optional<std::uint32_t> best;
    std::optional<std::uint32_t> worst;
    std::optional<double> mean;
    std::optional<double> deviation;
};

const StatisticsCase kStatistics[] = {
    {"no echo", {}, 0, {}, {}, {}, {}},
    {"all lost", {lost, lost, lost}, 100, {}, {}, {}, {}},
    {"one reply", {7}, 0, 7, 7, 7.0, 0.0},
    // ping's own figures for these: min/avg/max/mdev 2/4/6/1.633
    {"replies with a loss", {2, lost, 4, 6, lost}, 40, 2, 6, 4.0, 1.6329931618554521},
    {"textbook", {2, 4, 4, 4, 5, 5, 7, 9}, 0, 2, 9, 5.0, 2.0},
    {"zero round trips", {0, 0, lost, 0}, 25, 0, 0, 0.0, 0.0},
    // A sum of these overflows 32 bits and a sum of squares loses the deviation to rounding.
    {"round trips at the top of 32 bits",
     {UINT32_MAX, UINT32_MAX - 2, UINT32_MAX, UINT32_MAX - 2},
     0, UINT32_MAX - 2, UINT32_MAX, UINT32_MAX - 1.0, 1.0},
};

TEST(Statistics, FollowTheEchoesTaken)
{
    for (const StatisticsCase& c : kStatistics) {
        SCOPED_TRACE(c.name);
        RoundTripStatistics statistics;
        for (const auto& echo : c.echoes) {
            if (echo)
                statistics.addReply(*echo);
            else
                statistics.addLoss();
        }
        EXPECT_EQ(statistics.sent(), c.echoes.size());
        EXPECT_DOUBLE_EQ(statistics.lossPercent(), c.lossPercent);
        EXPECT_EQ(statistics.best(), c.best);
        EXPECT_EQ(statistics.worst(), c.worst);
        ASSERT_EQ(statistics.mean().has_value(), c.mean.has_value());
        ASSERT_EQ(statistics.standardDeviation().has_value(), c.deviation.has_value());
        if (c.mean) {
            EXPECT_NEAR(*statistics.mean(), *c.mean, 1e-9);
            EXPECT_NEAR(*statistics.standardDeviation(), *c.deviation, 1e-9);
        }
        EXPECT_EQ(statistics.last(), c.echoes.empty() ? std::nullopt : c.echoes.back());
    }
}

TEST(Statistics, StayExactOverAMillionEchoesAndStartAfreshWhenCleared)
{
    // Alternating 100 and 102 ms: mean 101, deviation 1, one in ten lost.
    RoundTripStatistics statistics;
    for (int i = 0; i < 1000000; ++i) {
        if (i % 10 == 9)
            statistics.addLoss();
        else
            statistics.addReply(i % 2 == 0 ? 100 : 102);
    }
    EXPECT_NEAR(statistics.lossPercent(), 10.0, 1e-9);
    EXPECT_NEAR(*statistics.mean(), 100.0 + 2.0 * 400000 / 900000, 1e-9);
    statistics.clear();
    EXPECT_EQ(statistics.sent(), 0u);
    EXPECT_FALSE(statistics.best());
    statistics.addReply(5);
    EXPECT_EQ(statistics.best(), 5u);
    EXPECT_EQ(statistics.worst(), 5u);
}

std::vector<std::optional<std::uint32_t>> held(const RoundTripHistory& history)
{
    std::vector<std::optional<std::uint32_t>> echoes;
    for (std::size_t i = 0; i < history.size(); ++i)
        echoes.push_back(history.at(i));
    return echoes;
}

TEST(History, KeepsTheNewestEchoesInOrderOnceItWrapsWhileItsFiguresCoverTheWholeRun)
{
    RoundTripHistory history(4);
    history.addReply(50); // the greatest, forgotten by the graph but not by the figures
    history.addReply(1);
    history.addLoss();
    EXPECT_EQ(held(history), (std::vector<std::optional<std::uint32_t>>{50, 1, lost}));
    EXPECT_EQ(history.firstNumber(), 0u);
    for (std::uint32_t rtt : {2u, 3u, 4u})
        history.addReply(rtt);
    history.addLoss();
    // Seven echoes taken, the newest four held: it has wrapped around once and a bit.
    EXPECT_EQ(held(history), (std::vector<std::optional<std::uint32_t>>{2, 3, 4, lost}));
    EXPECT_EQ(history.firstNumber(), 3u);
    EXPECT_EQ(history.statistics().sent(), 7u);
    EXPECT_EQ(history.statistics().worst(), 50u);
    EXPECT_NEAR(history.statistics().lossPercent(), 200.0 / 7, 1e-9);
    EXPECT_FALSE(history.at(4));

    history.clear();
    EXPECT_EQ(history.size(), 0u);
    history.addReply(9);
    EXPECT_EQ(held(history), (std::vector<std::optional<std::uint32_t>>{9}));
    EXPECT_EQ(history.statistics().sent(), 1u);
}

TEST(History, ARoundTripAsLongAsTheLostMarkIsStillAReply)
{
    RoundTripHistory history(2);
    history.addReply(UINT32_MAX);
    ASSERT_TRUE(history.at(0));
    EXPECT_EQ(history.statistics().lost(), 0u);
}

struct RowCase {
    const char* rtt;
    const char* bytes;
    std::optional<std::uint32_t> roundTrip;
};

TEST(PingRows, GiveTheirRoundTripOrALoss)
{
    const RowCase cases[] = {
        {" 3", "64", 3},  {"12", "512", 12}, {" 0", "64", 0}, {"---", "down", lost},
        {" 7", "down", lost}, // a down row keeps the last reply's time: still a loss
        {" 5", "", lost},     // no memory for the echo
        {"", "64", lost},     {"x", "64", lost},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(std::string(c.rtt) + " / " + c.bytes);
        EXPECT_EQ(pingRowRoundTrip(c.rtt, c.bytes), c.roundTrip);
    }
}

} // namespace
