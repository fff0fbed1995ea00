// The TCP connect probe of the port scans, over loopback only.
#include "device/scan/PortProbe.h"

#include "platform/net/TcpConnection.h"
#include "tests/support/LoopbackPorts.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <climits>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);
using Clock = std::chrono::steady_clock;

// Far below the fast bound, so that a refusal that waited for it shows.
constexpr auto kAtOnce = 250ms;

} // namespace

TEST(PortProbe, ConnectBoundsOfTheTwoSpeeds)
{
    EXPECT_EQ(connectBound(false), 500ms);
    EXPECT_EQ(connectBound(true), 3000ms);
}

TEST(PortProbe, OnlyPortsOfTcpAreProbed)
{
    const struct {
        int port;
        bool probed;
    } cases[] = {{0, true}, {1, true}, {65535, true}, {-1, false}, {65536, false}, {INT_MIN, false}, {INT_MAX, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isProbedPort(c.port), c.probed) << c.port;
}

TEST(PortProbe, FindsAListeningPortAndClosesTheConnectionAtOnce)
{
    const auto listener = platform::TcpListener::onLoopback();
    ASSERT_NE(listener, nullptr);
    for (const bool slow : {false, true}) {
        EXPECT_EQ(probePort(kLoopback, listener->port(), slow), PortProbeResult::Open) << slow;
        const auto accepted = listener->accept(2s);
        ASSERT_NE(accepted, nullptr);
        char buffer[8];
        EXPECT_EQ(accepted->receive(buffer, sizeof buffer), 0) << "the probe sends nothing and hangs up";
    }
}

TEST(PortProbe, ARefusedPortIsClosedAtOnce)
{
    const auto port = platform::closedLoopbackPort();
    ASSERT_NE(port, 0);
    for (const bool slow : {false, true}) {
        const auto start = Clock::now();
        EXPECT_EQ(probePort(kLoopback, port, slow), PortProbeResult::Closed) << slow;
        EXPECT_LT(Clock::now() - start, kAtOnce) << slow;
    }
}

TEST(PortProbe, APortOutsideTheRangeIsNotTriedUnderAnotherNumber)
{
    const auto listener = platform::TcpListener::onLoopback();
    ASSERT_NE(listener, nullptr);
    for (const int port : {listener->port() + 65536, listener->port() - 65536, -1})
        EXPECT_EQ(probePort(kLoopback, port, false), PortProbeResult::NotProbed) << port;
    EXPECT_EQ(listener->accept(100ms), nullptr);
}

TEST(PortProbe, FastModeGivesUpOnAnUnansweredConnectAfterItsBound)
{
    UnansweringPort unanswering;
    if (!unanswering.ready())
        GTEST_SKIP() << "the loopback listener's queue could not be filled";
    const auto start = Clock::now();
    EXPECT_EQ(probePort(kLoopback, unanswering.port(), false), PortProbeResult::Closed);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, 450ms);
    EXPECT_LT(took, 1500ms);
}

TEST(PortProbe, TheThreadsInterruptEndsAWaitingSlowConnect)
{
    UnansweringPort unanswering;
    if (!unanswering.ready())
        GTEST_SKIP() << "the loopback listener's queue could not be filled";
    // Raised later than the fast bound, so that a slow probe still waiting shows it outwaits it.
    constexpr auto kRaisedAfter = 700ms;
    platform::Interrupt interrupt;
    PortProbeResult result = PortProbeResult::Open;
    Clock::duration took{};
    std::thread worker([&] {
        platform::ScopedInterrupt installed(interrupt);
        const auto start = Clock::now();
        result = probePort(kLoopback, unanswering.port(), true);
        took = Clock::now() - start;
    });
    std::this_thread::sleep_for(kRaisedAfter);
    interrupt.raise();
    worker.join();
    EXPECT_EQ(result, PortProbeResult::Closed);
    EXPECT_GE(took, kRaisedAfter - 50ms);
    EXPECT_LT(took, kRaisedAfter + interrupt_test::kPromptly);
}

TEST(PortProbe, NoSocketWhenNoneCanBeMade)
{
    const auto listener = platform::TcpListener::onLoopback();
    ASSERT_NE(listener, nullptr);
    NoFreeDescriptors exhausted;
    ASSERT_TRUE(exhausted.active());
    EXPECT_EQ(probePort(kLoopback, listener->port(), false), PortProbeResult::NoSocket);
}

TEST(PortProbe, RowOfAnOpenPortNamesItsService)
{
    const struct {
        const char* host;
        int port;
        std::vector<std::string> texts;
    } cases[] = {
        {"192.0.2.7", 21, {"192.0.2.7", "21", "ftp"}},
        {"far.example", 42, {"far.example", "42", "name"}},
        {"192.0.2.7", 0, {"192.0.2.7", "0", "port-0"}},
        {"192.0.2.7", 8080, {"192.0.2.7", "8080", "port up"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openPortRowTexts(c.host, c.port), c.texts) << c.port;
}

TEST(PortProbe, IPv6AddressesAreConnectedToOverIPv6)
{
    const HostAddress loopback6 = *parseIPv6Literal("::1");
    int refusedPort = 0;
    {
        const LoopbackListener gone("::1");
        refusedPort = gone.port();
    }
    const LoopbackListener listener("::1");
    ASSERT_TRUE(listener.listening());
    struct Case {
        std::optional<HostAddress> address;
        int port;
        PortProbeResult result;
        const char* why;
    };
    const Case cases[] = {
        {loopback6, listener.port(), PortProbeResult::Open, "a listening port"},
        {loopback6, refusedPort, PortProbeResult::Closed, "a refused port"},
        {*parseIPv6Literal("::1%lo"), listener.port(), PortProbeResult::Open, "a zone naming an interface"},
        {*parseIPv6Literal("::1%no-such-if0"), listener.port(), PortProbeResult::Closed, "a zone naming none"},
        {loopback6, 65536, PortProbeResult::NotProbed, "no TCP port"},
        {std::nullopt, listener.port(), PortProbeResult::Closed, "no address"},
        {HostAddress::ipv4(kLoopback), listener.port(), PortProbeResult::Closed, "IPv4 loopback: nothing listens there"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probePort(c.address, c.port, false), c.result) << c.why;
}
