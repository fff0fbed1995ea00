// ICMP echo of both families through the kernel's sockets, to the loopback addresses only
// (127.0.0.1 and ::1): one typed test over each family and each kind of socket.
#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/net/InterfaceZone.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::IcmpOutcome;
using platform::IcmpSocketChoice;

// One return type serves both families: the IPv4 address is returned as a number in network order,
// the IPv6 one as 16 bytes with only the last set.
platform::IcmpAddress loopbackOf(platform::IcmpFamily family)
{
    if (family == platform::IcmpFamily::Ipv4)
        return htonl(INADDR_LOOPBACK);
    platform::Ipv6Address address{};
    address[15] = 1;
    return address;
}

// One family and one kind of socket.
template <class Family, IcmpSocketChoice Choice>
struct SocketOf {
    using Echo = Family;
    // GoogleTest's type lists take types and not values, so the kind of socket travels inside a
    // type, as a constant next to the family.
    static constexpr IcmpSocketChoice kChoice = Choice;
};

using SocketKinds = testing::Types<SocketOf<platform::Ipv4Echo, IcmpSocketChoice::DatagramOnly>,
                                   SocketOf<platform::Ipv4Echo, IcmpSocketChoice::RawOnly>,
                                   SocketOf<platform::Ipv6Echo, IcmpSocketChoice::DatagramOnly>,
                                   SocketOf<platform::Ipv6Echo, IcmpSocketChoice::RawOnly>>;

// Gives each type a readable test name, such as IPv4Datagram or IPv6Raw, in place of a bare index.
// The index handed to GetName is not needed, since the type says it all.
struct SocketKindNames {
    template <class Kind>
    static std::string GetName(int)
    {
        const std::string family = Kind::Echo::kFamily == platform::IcmpFamily::Ipv4 ? "IPv4" : "IPv6";
        return family + (Kind::kChoice == IcmpSocketChoice::DatagramOnly ? "Datagram" : "Raw");
    }
};

// A kind the process lacks the privilege for is passed over.
template <class Kind>
class IcmpEchoSocketKinds : public testing::Test {
protected:
    // open gives null when the socket cannot be had. Skipping at this point means no test body
    // meets an empty socket_, and each family and kind is skipped on its own.
    void SetUp() override
    {
        socket_ = platform::IcmpEchoSocket<typename Kind::Echo>::open(Kind::kChoice);
        if (!socket_)
            GTEST_SKIP() << "no ICMP socket of this family and kind may be opened here";
    }

    static platform::IcmpAddress loopback() { return loopbackOf(Kind::Echo::kFamily); }
    static platform::IcmpProbe loopbackProbe()
    {
        platform::IcmpProbe probe;
        probe.destination = loopback();
        probe.data = {'s', 'o', 'n', 'd', 'e', 'l'};
        // The wait is far longer than a loopback answer needs, which lets the interrupt test tell
        // an early end from a time-out that ran its course.
        probe.timeoutMs = static_cast<std::uint32_t>(std::chrono::milliseconds(interrupt_test::kLongWait).count());
        return probe;
    }

    std::unique_ptr<platform::IcmpEchoSocket<typename Kind::Echo>> socket_;
};

TYPED_TEST_SUITE(IcmpEchoSocketKinds, SocketKinds, SocketKindNames);

TYPED_TEST(IcmpEchoSocketKinds, LoopbackAnswersWithTheDataSentAndItsOwnTimeToLive)
{
    // Members are reached through this-> because the base class depends on the type parameter, and
    // the compiler does not look there for a bare name.
    auto probe = this->loopbackProbe();
    probe.ttl = 7;
    const IcmpOutcome outcome = this->socket_->echo(probe);
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(outcome.from, this->loopback());
    EXPECT_EQ(outcome.data, probe.data);
    // The reply leaves with the system's time to live (hop limit), not the request's.
    EXPECT_GT(outcome.ttl, 7);
}

TYPED_TEST(IcmpEchoSocketKinds, EchoesOneAfterAnotherEachGetTheirOwnReply)
{
    // One socket sends all three echoes in turn. A late or mixed-up reply would carry the wrong
    // number of bytes, and the size 0 covers an echo without data.
    for (std::uint8_t size : {0, 1, 200}) {
        auto probe = this->loopbackProbe();
        probe.data.assign(size, 0x45);
        const IcmpOutcome outcome = this->socket_->echo(probe);
        EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Reply) << int(size);
        EXPECT_EQ(outcome.data.size(), size);
    }
}

TYPED_TEST(IcmpEchoSocketKinds, ARaisedInterruptLeavesTheEchoUnansweredAtOnce)
{
    // Loopback would answer at once: only the interrupt makes this one unanswered.
    const auto ended = interrupt_test::raisedBefore([&] { return this->socket_->echo(this->loopbackProbe()).kind; });
    EXPECT_EQ(ended.result, IcmpOutcome::Kind::TimedOut);
    // The kind alone is not enough here, as an echo that waited out its whole time-out ends as
    // TimedOut too. The time taken shows that the interrupt cut the wait short.
    EXPECT_LT(ended.took, interrupt_test::kPromptly);
}

TEST(ScopeIdOfZone, NamesAndNumbersOfInterfacesThatExist)
{
    // "lo" is the name Linux gives the loopback interface. Its number is looked up and not
    // assumed, then passed back as text to check the numeric form.
    const auto byName = platform::scopeIdOfZone("lo");
    ASSERT_TRUE(byName.has_value());
    EXPECT_EQ(platform::scopeIdOfZone(std::to_string(*byName)), byName);
    EXPECT_EQ(platform::scopeIdOfZone("no-such-if0"), std::nullopt);
    EXPECT_EQ(platform::scopeIdOfZone("0"), std::nullopt);
    // A well-formed number is not enough: an interface with that number has to exist.
    EXPECT_EQ(platform::scopeIdOfZone("4000000"), std::nullopt);
    EXPECT_EQ(platform::scopeIdOfZone(""), std::nullopt);
}

} // namespace
