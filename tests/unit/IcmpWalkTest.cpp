// The workers of Ping, Network Scan and Trace Route over made-up networks: what each hands the
// window, in which order, and how each run ends. The window is stood in for by a step handler
// on the worker's own thread that makes the rows the window would show.
#include "device/icmp/NetScanThreadProc.h"
#include "device/icmp/PingThreadProc.h"
#include "device/icmp/TraceRouteThreadProc.h"
#include "tests/support/FakeIcmpNetwork.h"
#include "tests/support/FakeResolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Row = std::vector<std::string>;

const std::vector<std::uint8_t> kGatewayMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const std::vector<std::uint8_t> kHost1Mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x14};

// What the window was handed: a row for every step it showed, the text of a failure it told the
// user (and then ended the run with 1, as the windows do).
struct ServedRun {
    std::vector<Row> rows;
    std::vector<std::string> failures;
    int answerAt = -1; // the window ends the run with 1 at this step

    // `failure` gives the step's failure text ("" when none); `row` the row the window shows.
    void serve(JobControl& job, std::function<std::string()> failure, std::function<Row()> row)
    {
        job.channel = platform::StepChannel::create(
            [](std::function<void()> call) { call(); },
            [this, failure = std::move(failure), row = std::move(row)](int message) {
                if (message != WM_PROBE_STEP)
                    return 0;
                if (const std::string text = failure(); !text.empty()) {
                    failures.push_back(text);
                    return 1;
                }
                rows.push_back(row());
                return static_cast<int>(rows.size()) - 1 == answerAt ? 1 : 0;
            });
    }
};

std::string failureText(const EchoProbe& probe)
{
    return probe.failure ? probe.failure->text : std::string();
}

std::vector<std::uint32_t> destinations(const FakeIcmpNetwork& network)
{
    std::vector<std::uint32_t> seen;
    for (const EchoAttempt& attempt : network.attempts)
        seen.push_back(attempt.destination.ipv4Value());
    return seen;
}

// The made-up network, its names and the window's network object, which lives across runs as
// the window's does; `finished` is the last run's finished flag.
struct FakeWindowNetwork {
    FakeIcmpNetwork network;
    FakeResolver resolver;
    CNetUtil netUtil;
    int finished = -1;
};

// --- Ping ---

class PingWalk : public ::testing::Test, protected FakeWindowNetwork {
protected:
    void SetUp() override
    {
        network.addHost("192.0.2.20", kHost1Mac, 4);
        network.addHost("203.0.113.10", {}, 12); // behind a router: no hardware address
        network.addSilentHost("192.0.2.99");
        resolver.add("lab-host1", "192.0.2.20");
        resolver.add("lab-far", "203.0.113.10");
    }

    // One run of the window whose network object is `netUtil`.
    ServedRun ping(const std::string& host, int count, int packetSize = 64, int answerAt = -1)
    {
        PingJob job;
        job.hostText = host;
        job.echoCount = count;
        job.packetSize = packetSize;
        job.netUtil = &netUtil;
        ServedRun served;
        served.answerAt = answerAt;
        served.serve(
            job, [&] { return failureText(job.probe); },
            [&] { return echoRowTexts(job.stepIndex, job.hostText, job.probe, paddedRoundTripText); });
        PingThreadProc(job);
        finished = job.finished.load();
        return served;
    }

};

TEST_F(PingWalk, EchoesInTurnAndEndsAsTheWindowSays)
{
    const struct {
        const char* host;
        int count;
        int packetSize;
        int answerAt;
        std::vector<Row> rows;
        std::vector<std::string> failures;
        int finished;
        std::size_t echoes;
    } cases[] = {
        {"lab-host1", 3, 64, -1,
         {{"1", "lab-host1", "02:00:00:00:00:14", " 4", "64"},
          {"2", "lab-host1", "02:00:00:00:00:14", " 4", "64"},
          {"3", "lab-host1", "02:00:00:00:00:14", " 4", "64"}},
         {}, 1, 3},
        {"lab-host1", 0, 64, -1, {}, {}, 1, 0},
        {"lab-host1", -4, 64, -1, {}, {}, 1, 0},
        {"192.0.2.20", 1, 512, -1, {{"1", "192.0.2.20", "02:00:00:00:00:14", " 4", "512"}}, {}, 1, 1},
        {"lab-far", 1, 64, -1, {{"1", "lab-far", "---", "12", "64"}}, {}, 1, 1},
        {"no-such-host", 3, 64, -1, {}, {"Invalid Host or IP Entered"}, 0, 0},
        {"lab-host1", 5, 64, 1,
         {{"1", "lab-host1", "02:00:00:00:00:14", " 4", "64"}, {"2", "lab-host1", "02:00:00:00:00:14", " 4", "64"}},
         {}, 0, 2},
    };
    for (const auto& c : cases) {
        network.attempts.clear();
        const ServedRun served = ping(c.host, c.count, c.packetSize, c.answerAt);
        EXPECT_EQ(served.rows, c.rows) << c.host << ' ' << c.count;
        EXPECT_EQ(served.failures, c.failures) << c.host;
        EXPECT_EQ(finished, c.finished) << c.host << ' ' << c.count;
        ASSERT_EQ(network.attempts.size(), c.echoes) << c.host << ' ' << c.count;
        for (const EchoAttempt& attempt : network.attempts) {
            EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(static_cast<std::size_t>(c.packetSize), 0x45));
            EXPECT_EQ(attempt.timeoutMs, 500u);
            EXPECT_EQ(attempt.flags, 0);
        }
    }
}

TEST_F(PingWalk, NoReplyShowsNoRoundTripWhateverTheWindowsNetworkObjectLastHeld)
{
    EXPECT_EQ(ping("192.0.2.99", 1).rows, (std::vector<Row>{{"1", "192.0.2.99", "---", "---", "down"}}))
        << "a fresh window has no round-trip time yet";
    ping("lab-far", 1);
    EXPECT_EQ(ping("192.0.2.99", 2).rows,
              (std::vector<Row>{{"1", "192.0.2.99", "---", "---", "down"}, {"2", "192.0.2.99", "---", "---", "down"}}))
        << "no earlier reply's round trip on a row of a host that did not answer";
}

TEST_F(PingWalk, TheHostIsResolvedAgainAtEveryEcho)
{
    ping("lab-host1", 3);
    EXPECT_EQ(std::count(resolver.askedNames.begin(), resolver.askedNames.end(), "lab-host1"), 3);
}

TEST_F(PingWalk, NeverTwoEchoesAtOnce)
{
    network.setDelay("192.0.2.20", 10ms);
    std::atomic<int> waiting{0};
    std::atomic<int> mostWaiting{0};
    network.onEcho = [&](const EchoAttempt&) {
        mostWaiting = std::max(mostWaiting.load(), ++waiting);
        std::this_thread::sleep_for(5ms);
        --waiting;
    };
    EXPECT_EQ(ping("lab-host1", 4).rows.size(), 4u);
    EXPECT_EQ(mostWaiting.load(), 1);
}

// --- Network Scan ---

class NetScanWalk : public ::testing::TestWithParam<int>, protected FakeWindowNetwork {
protected:
    void SetUp() override
    {
        network.addHost("192.0.2.1", kGatewayMac, 1);
        network.addHost("192.0.2.2", {0x02, 0x00, 0x00, 0x00, 0x00, 0x02}, 7);
        network.addSilentHost("192.0.2.3");
    }

    ServedRun sweep(const std::array<std::string, 8>& octets, int answerAt = -1)
    {
        ScanJob job;
        job.octetTexts = octets;
        job.netUtil = &netUtil;
        ServedRun served;
        served.answerAt = answerAt;
        served.serve(
            job, [&] { return failureText(job.probe); },
            [&] { return echoRowTexts(job.stepIndex, job.currentAddress, job.probe, plainRoundTripText); });
        NetScanThreadProc(job, ProbeLimits{GetParam(), std::chrono::microseconds(0)});
        finished = job.finished.load();
        return served;
    }

};

std::vector<std::string> hostColumn(const std::vector<Row>& rows)
{
    std::vector<std::string> hosts;
    for (const Row& row : rows)
        hosts.push_back(row.at(1));
    return hosts;
}

TEST_P(NetScanWalk, SweepsTheBlockInOrderWhateverOrderTheAnswersComeIn)
{
    // The first address answers last when probes wait together.
    network.setDelay("192.0.2.1", 40ms);
    const ServedRun served = sweep({"192", "0", "2", "1", "192", "0", "2", "3"});
    EXPECT_EQ(served.rows, (std::vector<Row>{{"1", "192.0.2.1", "02:00:00:00:00:01", "1", "64"},
                                             {"2", "192.0.2.2", "02:00:00:00:00:02", "7", "64"},
                                             {"3", "192.0.2.3", "---", "---", "down"}}))
        << "a silent address shows no round-trip time, not the last one";
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(network.attempts.size(), 3u);
    for (const EchoAttempt& attempt : network.attempts) {
        EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(64, 0x45));
        EXPECT_EQ(attempt.timeoutMs, 500u);
    }
}

TEST_P(NetScanWalk, BlocksAreTheProductOfTheOctetRanges)
{
    const struct {
        std::array<std::string, 8> octets;
        std::vector<std::string> hosts;
        std::vector<std::string> failures;
        int finished;
    } cases[] = {
        {{"127", "0", "1", "1", "127", "0", "2", "2"}, {"127.0.1.1", "127.0.1.2", "127.0.2.1", "127.0.2.2"}, {}, 1},
        {{"192", "0", "2", "1", "192", "0", "1", "9"}, {}, {}, 1},
        {{"10", "0", "1", "250", "10", "0", "2", "5"}, {}, {}, 1},
        {{"192", "0", "2", "254", "192", "0", "2", "257"},
         {"192.0.2.254", "192.0.2.255"},
         {"Invalid Host or IP Entered"},
         0},
    };
    for (const auto& c : cases) {
        const ServedRun served = sweep(c.octets);
        EXPECT_EQ(hostColumn(served.rows), c.hosts) << c.octets[0] << '.' << c.octets[3] << '-' << c.octets[7];
        EXPECT_EQ(served.failures, c.failures) << c.octets[7];
        EXPECT_EQ(finished, c.finished) << c.octets[7];
    }
}

TEST_P(NetScanWalk, TheWindowEndingTheRunEndsTheSweep)
{
    const ServedRun served = sweep({"192", "0", "2", "1", "192", "0", "2", "200"}, 2);
    EXPECT_EQ(hostColumn(served.rows), (std::vector<std::string>{"192.0.2.1", "192.0.2.2", "192.0.2.3"}));
    EXPECT_EQ(finished, 0);
}

INSTANTIATE_TEST_SUITE_P(InFlight, NetScanWalk, ::testing::Values(1, 64));

// --- Trace Route ---

class TraceRouteWalk : public ::testing::TestWithParam<int>, protected FakeWindowNetwork {
protected:
    void SetUp() override
    {
        network.addHost("192.0.2.1", kGatewayMac, 1);
        network.addHost("198.51.100.2", {}, 2);
        network.addHost("203.0.113.10", {}, 5);
        network.addHost("192.0.2.20", kHost1Mac, 1);
        network.addRoute("203.0.113.10", {"192.0.2.1", "198.51.100.2"});
        resolver.add("lab-gw", "192.0.2.1");
        resolver.add("lab-far", "203.0.113.10");
        resolver.add("lab-host1", "192.0.2.20");
    }

    ServedRun trace(const std::string& host, int maxHops = 30)
    {
        TraceJob job;
        job.hostText = host;
        job.maxHops = maxHops;
        job.netUtil = &netUtil;
        ServedRun served;
        served.serve(
            job, [&] { return failureText(job.probe); },
            [&] { return traceRowTexts(job.hop, job.probe.echoResult, job.probe.roundTripMs, job.hopHostText); });
        TraceRouteThreadProc(job, ProbeLimits{GetParam(), std::chrono::microseconds(0)});
        finished = job.finished.load();
        destination = job.destination.value_or(HostAddress::ipv4(0)).ipv4Value();
        lastReply = job.lastReply.ipv4Value();
        return served;
    }

    std::uint32_t destination = 0;
    std::uint32_t lastReply = 0;
};

const Row kGatewayRow = {"1", " 1", "lab-gw [192.0.2.1]"};
const Row kRouterRow = {"2", " 2", "198.51.100.2"};
const Row kFarRow = {"3", " 5", "lab-far [203.0.113.10]"};

TEST_P(TraceRouteWalk, OneRowPerHopUntilTheDestinationOrTheMaximum)
{
    const struct {
        const char* host;
        int maxHops;
        std::vector<std::vector<std::string>> route; // of lab-far, before the run
        std::vector<Row> rows;
        std::vector<std::string> failures;
        int finished;
    } cases[] = {
        {"lab-far", 30, {}, {kGatewayRow, kRouterRow, kFarRow}, {}, 1},
        {"192.0.2.20", 30, {}, {{"1", " 1", "lab-host1 [192.0.2.20]"}}, {}, 1},
        {"lab-far", 0, {}, {}, {}, 1},
        {"lab-far", -1, {}, {}, {}, 1},
        {"lab-far", 1, {}, {kGatewayRow}, {}, 1},
        {"lab-far", 2, {}, {kGatewayRow, kRouterRow}, {}, 1},
        {"lab-far", 30, {{"192.0.2.1", ""}}, {kGatewayRow, {"2", "*", "Host Unreachable"}, kFarRow}, {}, 1},
        {"no-such-host", 30, {}, {}, {"Invalid Host or IP Entered"}, 0},
    };
    for (const auto& c : cases) {
        for (const auto& routers : c.route)
            network.addRoute("203.0.113.10", routers);
        network.attempts.clear();
        const ServedRun served = trace(c.host, c.maxHops);
        EXPECT_EQ(served.rows, c.rows) << c.host << ' ' << c.maxHops;
        EXPECT_EQ(served.failures, c.failures) << c.host;
        EXPECT_EQ(finished, c.finished) << c.host << ' ' << c.maxHops;
        if (c.failures.empty() && c.maxHops <= 2) {
            EXPECT_EQ(network.attempts.size(), c.rows.size()) << "no hop past the maximum is sent";
        }
        if (!c.failures.empty()) {
            EXPECT_TRUE(network.attempts.empty()) << "no hop is sent towards an unknown destination";
        }
        network.addRoute("203.0.113.10", {"192.0.2.1", "198.51.100.2"});
    }
}

TEST_P(TraceRouteWalk, EveryHopIsAnEchoWithItsTtlAndTheDestinationEndsTheTrace)
{
    trace("lab-far");
    EXPECT_EQ(destination, ipv4("203.0.113.10"));
    EXPECT_EQ(lastReply, ipv4("203.0.113.10"));
    // Later hops may have been in flight when the destination answered; they are never shown.
    ASSERT_GE(network.attempts.size(), 3u);
    std::vector<int> ttls;
    for (const EchoAttempt& attempt : network.attempts) {
        ttls.push_back(attempt.ttl);
        EXPECT_EQ(attempt.flags, kTraceEchoFlags);
        EXPECT_EQ(attempt.tos, 0);
        EXPECT_TRUE(attempt.options.empty());
        EXPECT_EQ(attempt.timeoutMs, 3000u);
        EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(kTraceEchoDataSize, 0x45));
    }
    EXPECT_EQ(destinations(network), std::vector<std::uint32_t>(network.attempts.size(), ipv4("203.0.113.10")));
    std::sort(ttls.begin(), ttls.end());
    EXPECT_EQ(std::vector<int>(ttls.begin(), ttls.begin() + 3), (std::vector<int>{1, 2, 3}));
    if (GetParam() == 1) {
        EXPECT_EQ(network.attempts.size(), 3u) << "one at a time, nothing is sent past the destination";
    }
}

TEST_P(TraceRouteWalk, AnEarlierTracesAnswerDoesNotEndTheNextAtASilentFirstHop)
{
    trace("lab-far");
    network.addRoute("203.0.113.10", {"", "198.51.100.2"});
    EXPECT_EQ(trace("lab-far").rows, (std::vector<Row>{{"1", "*", "Host Unreachable"}, kRouterRow, kFarRow}));
    EXPECT_EQ(finished, 1);
}

INSTANTIATE_TEST_SUITE_P(InFlight, TraceRouteWalk, ::testing::Values(1, 16));

} // namespace
