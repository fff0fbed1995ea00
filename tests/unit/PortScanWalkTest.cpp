// What the port scans walk: the ports of the List and Range fields, the start and end address
// texts, and the workers' walk over hosts and ports against loopback listeners.
#include "device/scan/PortScanThreadProc.h"
#include "device/scan/PortSelection.h"
#include "device/scan/ScanAddressText.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/Ipv4.h"
#include "tests/support/LoopbackPorts.h"

#include <gtest/gtest.h>

#include <optional>

#include <climits>
#include <string>
#include <vector>

namespace {

std::vector<int> walkAll(const PortSelection& selection, std::size_t limit = 100)
{
    PortWalk walk(selection);
    std::vector<int> ports;
    while (const auto port = walk.next()) {
        ports.push_back(*port);
        if (ports.size() > limit)
            break;
    }
    return ports;
}

// One step the worker handed over, as the window saw it.
struct SeenStep {
    std::string host;
    int port;
    PortProbeResult result;

    bool operator==(const SeenStep&) const = default;
};

// Serves the job's channel on the worker's own thread, as the window would, and keeps what it
// was handed. `answerAt` makes the window end the run at that step.
struct ServedWalk {
    std::vector<SeenStep> steps;
    std::vector<int> messages;
    int answerAt = -1;

    void serve(PortScanJob& job)
    {
        job.channel = platform::StepChannel::create([](std::function<void()> call) { call(); },
                                                    [this, &job](int message) {
                                                        messages.push_back(message);
                                                        if (message != WM_PROBE_STEP)
                                                            return 0;
                                                        steps.push_back({job.host, job.currentPort, job.result});
                                                        return static_cast<int>(steps.size()) - 1 == answerAt ? 1 : 0;
                                                    });
    }
};

std::vector<int> probeMessages(std::size_t steps)
{
    std::vector<int> messages(steps, WM_PROBE_STEP);
    messages.push_back(WM_PORTSCAN_DONE);
    return messages;
}

constexpr ProbeLimits kManyInFlight{64, std::chrono::microseconds(0)};

} // namespace

TEST(PortSelection, ListItemsAreLeadingNumbersBetweenCommas)
{
    const struct {
        const char* text;
        std::vector<int> ports;
    } cases[] = {
        {"21,22,80", {21, 22, 80}},
        {"21, 22,,80", {21, 22, 0, 80}},
        {"", {0}},
        {",", {0, 0}},
        {"20-25", {20}},
        {"  23 telnet", {23}},
        {"-5,+7", {-5, 7}},
        {"99999999999", {INT_MAX}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePortList(c.text), c.ports) << c.text;
}

TEST(PortSelection, WalksTheListAsEnteredAndTheRangeInclusive)
{
    EXPECT_EQ(walkAll({true, {23, 21, 23}, 0, 0}), (std::vector<int>{23, 21, 23})) << "a port given twice is probed twice";
    EXPECT_EQ(walkAll({false, {}, 20, 25}), (std::vector<int>{20, 21, 22, 23, 24, 25}));
    EXPECT_EQ(walkAll({false, {}, 80, 80}), (std::vector<int>{80}));
    EXPECT_TRUE(walkAll({false, {}, 80, 79}).empty());
    EXPECT_EQ(walkAll({false, {}, INT_MAX - 1, INT_MAX}), (std::vector<int>{INT_MAX - 1, INT_MAX}))
        << "the last int ends the range instead of wrapping around";

    PortWalk again({false, {}, 1, 2});
    while (again.next()) {
    }
    again.restart();
    EXPECT_EQ(again.next(), 1);
}

TEST(ScanAddressText, SplitsIntoFourOctetsTheWayTheFieldIsRead)
{
    const struct {
        const char* text;
        std::array<int, 4> octets;
    } cases[] = {
        {"192.0.2.7", {192, 0, 2, 7}},
        {"10.1", {10, 0, 0, 1}},
        {"192.0.2", {192, 0, 0, 2}},
        {"192.0.2.7.9", {192, 0, 2, 7}},
        {"1abc", {0, 0, 0, 1}},
        {"192..2.7", {192, 0, 2, 7}},
        {"300.0.0.1", {300, 0, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitAddressOctets(c.text), c.octets) << c.text;

    EXPECT_TRUE(beginsWithDigit("192.0.2.7"));
    EXPECT_FALSE(beginsWithDigit("lab-far"));
    EXPECT_FALSE(beginsWithDigit(" 1.2.3.4"));
    EXPECT_FALSE(beginsWithDigit(""));
    EXPECT_TRUE(octetsInRange({0, 255, 1, 2}));
    EXPECT_FALSE(octetsInRange({256, 0, 0, 1}));
    EXPECT_FALSE(octetsInRange({1, -1, 0, 1}));
}

TEST(ScanAddressText, AStartIsAnAddressOnlyAsFourDottedDecimalOctets)
{
    const struct {
        const char* text;
        std::optional<std::array<int, 4>> octets; // nothing: a host name
    } cases[] = {
        {"10.0.0.1", std::array{10, 0, 0, 1}},
        {"010.1.1.1", std::array{10, 1, 1, 1}}, // decimal, whatever inet_addr makes of it
        {"255.255.255.255", std::array{255, 255, 255, 255}},
        {"1und1.de", std::nullopt},
        {"10.0.0", std::nullopt},
        {"10.0.0.1.5", std::nullopt},
        {"10.0.0.256", std::nullopt},
        {"10..0.1", std::nullopt},
        {"10.0.0.", std::nullopt},
        {"0010.0.0.1", std::nullopt},
        {"10.0.0.1 ", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dottedQuad(c.text), c.octets) << c.text;
}

TEST(PortScanThreadProc, HandsEveryPortOverInListOrderThenTheEnd)
{
    LoopbackListener first("127.0.0.1");
    LoopbackListener second("127.0.0.1");
    const std::uint16_t closed = platform::closedLoopbackPort();
    ASSERT_TRUE(first.listening() && second.listening() && closed != 0);

    for (const int inFlight : {1, 64}) {
        HostPortScanJob job;
        job.host = "127.0.0.1";
        job.portList = {second.port(), closed, first.port(), 70000, second.port()};
        ServedWalk served;
        served.serve(job);
        PortScanThreadProc(job, ProbeLimits{inFlight, std::chrono::microseconds(0)});

        const std::vector<SeenStep> expected = {
            {"127.0.0.1", second.port(), PortProbeResult::Open},
            {"127.0.0.1", closed, PortProbeResult::Closed},
            {"127.0.0.1", first.port(), PortProbeResult::Open},
            {"127.0.0.1", 70000, PortProbeResult::NotProbed},
            {"127.0.0.1", second.port(), PortProbeResult::Open},
        };
        EXPECT_EQ(served.steps, expected) << inFlight;
        EXPECT_EQ(served.messages, probeMessages(expected.size())) << inFlight;
        EXPECT_EQ(job.finished.load(), 1) << inFlight;
    }
}

TEST(PortScanThreadProc, AnIPv6HostIsScannedOverIPv6AsTyped)
{
    LoopbackListener listener("::1");
    ASSERT_TRUE(listener.listening());
    for (const char* host : {"::1", "[::1]", "0:0:0:0:0:0:0:1"}) {
        HostPortScanJob job;
        job.host = host;
        job.portList = {listener.port(), 70000};
        ServedWalk served;
        served.serve(job);
        PortScanThreadProc(job, kManyInFlight);
        const std::vector<SeenStep> expected = {
            {host, listener.port(), PortProbeResult::Open},
            {host, 70000, PortProbeResult::NotProbed},
        };
        EXPECT_EQ(served.steps, expected) << host;
        EXPECT_EQ(job.finished.load(), 1) << host;
    }
}

TEST(PortScanHostAddress, DottedTextFirstThenEitherFamily)
{
    FakeResolver resolver;
    resolver.addresses["dual.lab"] = ipv4(192, 0, 2, 7);
    resolver.addIPv6("dual.lab", "2001:db8::7");
    resolver.addIPv6("v6only.lab", "2001:db8::8");
    struct Case {
        const char* text;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"192.0.2.5", "192.0.2.5"}, {"dual.lab", "192.0.2.7"}, {"v6only.lab", "2001:db8::8"},
        {"2001:DB8::9", "2001:db8::9"}, {"[2001:db8::9]", "2001:db8::9"}, {"nowhere.lab", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto address = portScanHostAddress(c.text);
        EXPECT_EQ(address ? std::optional(address->text()) : std::nullopt, c.address) << c.text;
    }
}

TEST(PortScanThreadProc, AnEmptyRangeEndsAtOnceWithTheFinish)
{
    HostPortScanJob job;
    job.host = "127.0.0.1";
    job.listMode = 0;
    job.firstPort = 80;
    job.lastPort = 79;
    ServedWalk served;
    served.serve(job);
    PortScanThreadProc(job, kManyInFlight);
    EXPECT_TRUE(served.steps.empty());
    EXPECT_EQ(served.messages, probeMessages(0));
    EXPECT_EQ(job.finished.load(), 1);
}

TEST(PortScanThreadProc, AWindowThatEndsTheRunStillGetsTheFinishButNoFinishedFlag)
{
    const std::uint16_t closed = platform::closedLoopbackPort();
    HostPortScanJob job;
    job.host = "127.0.0.1";
    job.listMode = 0;
    job.firstPort = closed;
    job.lastPort = closed + 9;
    ServedWalk served;
    served.answerAt = 2;
    served.serve(job);
    PortScanThreadProc(job, kManyInFlight);
    EXPECT_EQ(served.steps.size(), 3u) << "nothing is handed over after the window said end";
    EXPECT_EQ(served.messages.back(), WM_PORTSCAN_DONE);
    EXPECT_EQ(job.finished.load(), 0);
}

TEST(PortScanThreadProc, ANameIsResolvedOncePerRunAndUnresolvedGivesNoOpenPort)
{
    FakeResolver resolver;
    resolver.add("lab-loop", "127.0.0.1");
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());

    HostPortScanJob job;
    job.host = "lab-loop";
    job.portList = {open.port(), open.port(), open.port()};
    ServedWalk served;
    served.serve(job);
    PortScanThreadProc(job, kManyInFlight);
    ASSERT_EQ(served.steps.size(), 3u);
    for (const SeenStep& step : served.steps)
        EXPECT_EQ(step, (SeenStep{"lab-loop", open.port(), PortProbeResult::Open}));
    EXPECT_EQ(resolver.askedNames, (std::vector<std::string>{"lab-loop"}));

    HostPortScanJob unknown;
    unknown.host = "not-in-the-table";
    unknown.portList = {open.port()};
    ServedWalk unresolved;
    unresolved.serve(unknown);
    PortScanThreadProc(unknown, kManyInFlight);
    ASSERT_EQ(unresolved.steps.size(), 1u);
    EXPECT_EQ(unresolved.steps[0].result, PortProbeResult::Closed);
    EXPECT_EQ(unknown.finished.load(), 1);
}

TEST(NetPortScanThreadProc, WalksAllPortsOfOneAddressBeforeTheNext)
{
    // The same port number serves on .1 and .3 but not on .2; a second one only on .2.
    LoopbackListener onFirst("127.0.0.1");
    ASSERT_TRUE(onFirst.listening());
    LoopbackListener onThird("127.0.0.3", onFirst.port());
    LoopbackListener onSecond("127.0.0.2");
    ASSERT_TRUE(onThird.listening() && onSecond.listening());

    NetPortScanJob job;
    job.startOctets = {127, 0, 0, 1};
    job.endOctets = {127, 0, 0, 3};
    job.portList = {onFirst.port(), onSecond.port()};
    ServedWalk served;
    served.serve(job);
    NetPortScanThreadProc(job, kManyInFlight);

    const std::vector<SeenStep> expected = {
        {"127.0.0.1", onFirst.port(), PortProbeResult::Open},
        {"127.0.0.1", onSecond.port(), PortProbeResult::Closed},
        {"127.0.0.2", onFirst.port(), PortProbeResult::Closed},
        {"127.0.0.2", onSecond.port(), PortProbeResult::Open},
        {"127.0.0.3", onFirst.port(), PortProbeResult::Open},
        {"127.0.0.3", onSecond.port(), PortProbeResult::Closed},
    };
    EXPECT_EQ(served.steps, expected);
    EXPECT_EQ(job.finished.load(), 1);
}

TEST(NetPortScanThreadProc, BlockRangesAndTheSingleHost)
{
    FakeResolver resolver;
    resolver.add("lab-loop", "127.0.0.1");
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());

    const struct {
        const char* what;
        std::array<int, 4> start;
        std::array<int, 4> end;
        const char* host;
        std::vector<std::string> hosts;
    } cases[] = {
        {"one address", {127, 0, 0, 1}, {127, 0, 0, 1}, "", {"127.0.0.1"}},
        {"end below start", {127, 0, 0, 3}, {127, 0, 0, 1}, "", {}},
        {"an end with first octet 0 spans nothing", {127, 0, 0, 1}, {0, 0, 0, 0}, "lab-loop", {}},
        {"each octet over its own range", {127, 0, 1, 1}, {127, 0, 2, 2}, "", {"127.0.1.1", "127.0.1.2", "127.0.2.1", "127.0.2.2"}},
        {"a name is one host", {0, 0, 0, 0}, {0, 0, 0, 0}, "lab-loop", {"lab-loop"}},
    };
    for (const auto& c : cases) {
        NetPortScanJob job;
        job.startOctets = c.start;
        job.endOctets = c.end;
        job.host = c.host;
        job.portList = {open.port()};
        ServedWalk served;
        served.serve(job);
        NetPortScanThreadProc(job, kManyInFlight);
        std::vector<std::string> hosts;
        for (const SeenStep& step : served.steps)
            hosts.push_back(step.host);
        EXPECT_EQ(hosts, c.hosts) << c.what;
        EXPECT_EQ(served.messages.back(), WM_PORTSCAN_DONE) << c.what;
    }
}

TEST(NetPortScanThreadProc, ANameBegunLikeAnAddressThatGivesNoneIsToldAndNotProbed)
{
    FakeResolver resolver;
    resolver.add("1und1.example", "127.0.0.1");
    const struct {
        const char* host;
        std::vector<int> messages;
    } cases[] = {
        {"127.0.0.300", {WM_PORTSCAN_NO_HOST}},
        {"0abc", {WM_PORTSCAN_NO_HOST}},
        {"1und1.example", probeMessages(1)}, // a digit first, and a name that resolves
        {"nowhere", probeMessages(1)},       // an unknown name is probed as nothing
    };
    for (const auto& c : cases) {
        NetPortScanJob job;
        job.host = c.host;
        job.portList = {9};
        ServedWalk served;
        served.serve(job);
        NetPortScanThreadProc(job, kManyInFlight);
        EXPECT_EQ(served.messages, c.messages) << c.host;
        EXPECT_EQ(job.finished.load(), c.messages.size() == 1 ? 0 : 1) << c.host;
    }
}
