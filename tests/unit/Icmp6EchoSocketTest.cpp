// ICMPv6 echo through the kernel's sockets, to the loopback address ::1 only.
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/net/InterfaceZone.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace {

using platform::IcmpOutcome;
using platform::IcmpSocketChoice;

// The braces set all 16 bytes to zero; the last byte in network order then makes it ::1.
platform::Ipv6Address loopback()
{
    platform::Ipv6Address address{};
    address[15] = 1;
    return address;
}

platform::IcmpProbe loopbackProbe()
{
    platform::IcmpProbe probe;
    probe.destination = loopback();
    probe.data = {'s', 'o', 'n', 'd', 'e', 'l', '6'};
    // The time-out is the long wait of the interrupt helper, so an echo that ends as timed out
    // soon after an interrupt did not simply run out of time.
    probe.timeoutMs = static_cast<std::uint32_t>(std::chrono::milliseconds(interrupt_test::kLongWait).count());
    return probe;
}

// Each kind of socket the process may open; a kind it lacks the privilege for is passed over.
class Icmp6EchoSocketKinds : public testing::TestWithParam<IcmpSocketChoice> {
protected:
    // A skip raised here keeps the test body from running, so the tests can use socket_ without
    // checking it for null.
    void SetUp() override
    {
        socket_ = platform::IcmpEchoSocket<platform::Ipv6Echo>::open(GetParam());
        if (!socket_)
            GTEST_SKIP() << "no ICMPv6 socket of this kind may be opened here";
    }
    std::unique_ptr<platform::IcmpEchoSocket<platform::Ipv6Echo>> socket_;
};

TEST_P(Icmp6EchoSocketKinds, LoopbackAnswersWithTheDataSentAndItsHopLimit)
{
    auto probe = loopbackProbe();
    probe.ttl = 7;
    const IcmpOutcome outcome = socket_->echo(probe);
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(outcome.from, loopback());
    EXPECT_EQ(outcome.data, probe.data);
    // The reply leaves with the system's hop limit, not the request's.
    EXPECT_GT(outcome.ttl, 7);
}

TEST_P(Icmp6EchoSocketKinds, EchoesOneAfterAnotherEachGetTheirOwnReply)
{
    // All sizes go through the same socket, so a reply left over from one echo would show up as a
    // wrong size in the next. Size 0 sends no data at all.
    for (std::uint8_t size : {0, 1, 200}) {
        auto probe = loopbackProbe();
        probe.data.assign(size, 0x45);
        const IcmpOutcome outcome = socket_->echo(probe);
        EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Reply) << int(size);
        EXPECT_EQ(outcome.data.size(), size);
    }
}

TEST_P(Icmp6EchoSocketKinds, ARaisedInterruptLeavesTheEchoUnanswered)
{
    // Loopback would answer at once: only the interrupt makes this one unanswered.
    const auto ended = interrupt_test::raisedBefore([&] { return socket_->echo(loopbackProbe()).kind; });
    // An interrupted echo has no outcome kind of its own; it is reported as one that got no
    // answer.
    EXPECT_EQ(ended.result, IcmpOutcome::Kind::TimedOut);
}

INSTANTIATE_TEST_SUITE_P(EachKind, Icmp6EchoSocketKinds,
                         testing::Values(IcmpSocketChoice::DatagramOnly, IcmpSocketChoice::RawOnly),
                         [](const testing::TestParamInfo<IcmpSocketChoice>& kind) {
                             // The text becomes the last part of the test's name, where GoogleTest
                             // accepts letters and digits but no blanks.
                             return kind.param == IcmpSocketChoice::DatagramOnly ? "Datagram" : "Raw";
                         });

TEST(ScopeIdOfZone, NamesAndNumbersOfInterfacesThatExist)
{
    const auto byName = platform::scopeIdOfZone("lo");
    ASSERT_TRUE(byName.has_value());
    // The number found for the name must lead back to the same interface, whatever number this
    // machine gave it.
    EXPECT_EQ(platform::scopeIdOfZone(std::to_string(*byName)), byName);
    EXPECT_EQ(platform::scopeIdOfZone("no-such-if0"), std::nullopt);
    // Zero is refused although it is a number: in a socket address a scope of 0 means that no
    // interface is given.
    EXPECT_EQ(platform::scopeIdOfZone("0"), std::nullopt);
    EXPECT_EQ(platform::scopeIdOfZone("4000000"), std::nullopt);
    EXPECT_EQ(platform::scopeIdOfZone(""), std::nullopt);
}

} // namespace
