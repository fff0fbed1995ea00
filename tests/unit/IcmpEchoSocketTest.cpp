// ICMP echo through the kernel's sockets, to the loopback address only.
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/icmp/IcmpEchoFamily.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using platform::IcmpOutcome;
using platform::IcmpSocketChoice;

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

platform::IcmpProbe loopbackProbe()
{
    platform::IcmpProbe probe;
    probe.destination = kLoopback;
    probe.data = {'s', 'o', 'n', 'd', 'e', 'l'};
    probe.timeoutMs = static_cast<std::uint32_t>(std::chrono::milliseconds(interrupt_test::kLongWait).count());
    return probe;
}

// Each kind of socket the process may open; a kind it lacks the privilege for is passed over.
class IcmpEchoSocketKinds : public testing::TestWithParam<IcmpSocketChoice> {
protected:
    void SetUp() override
    {
        socket_ = platform::IcmpEchoSocket<platform::Ipv4Echo>::open(GetParam());
        if (!socket_)
            GTEST_SKIP() << "no ICMP socket of this kind may be opened here";
    }
    std::unique_ptr<platform::IcmpEchoSocket<platform::Ipv4Echo>> socket_;
};

TEST_P(IcmpEchoSocketKinds, LoopbackAnswersWithTheDataSent)
{
    const auto probe = loopbackProbe();
    const IcmpOutcome outcome = socket_->echo(probe);
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(outcome.from, kLoopback);
    EXPECT_EQ(outcome.data, probe.data);
    EXPECT_GT(outcome.ttl, 0);
}

TEST_P(IcmpEchoSocketKinds, ARaisedInterruptLeavesTheEchoUnansweredAtOnce)
{
    const auto ended = interrupt_test::raisedBefore([&] { return socket_->echo(loopbackProbe()).kind; });
    EXPECT_EQ(ended.result, IcmpOutcome::Kind::TimedOut);
    EXPECT_LT(ended.took, interrupt_test::kPromptly);
}

INSTANTIATE_TEST_SUITE_P(EachKind, IcmpEchoSocketKinds,
                         testing::Values(IcmpSocketChoice::DatagramOnly, IcmpSocketChoice::RawOnly),
                         [](const testing::TestParamInfo<IcmpSocketChoice>& kind) {
                             return kind.param == IcmpSocketChoice::DatagramOnly ? "Datagram" : "Raw";
                         });

} // namespace
