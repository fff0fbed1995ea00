// The ICMPv6 transport on the real lab network, once over a datagram ("ping") socket and once
// over a raw socket; which of the two the client may open is switched through ping_group_range,
// which governs ICMPv6 datagram sockets as well.
#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/net/InterfaceZone.h"

#include "tests/lab/EchoLabSupport.h"
#include "tests/lab/LabGuard.h"

#include <arpa/inet.h>

#include <memory>
#include <string>

namespace {

using echo_lab::address6;
using echo_lab::PingGroupRange;
using Icmp6EchoSocket = platform::IcmpEchoSocket<platform::Ipv6Echo>;
using platform::IcmpOutcome;
using platform::IcmpSocketKind;

// An address on the client link that nobody holds, and one in a prefix no router knows.
constexpr char kSilentAddress6[] = "2001:db8:1::99";
constexpr char kUnroutedAddress6[] = "2001:db8:99::1";
// host1's link-local address, made from its hardware address 02:00:00:00:00:14.
constexpr char kHost1LinkLocal[] = "fe80::ff:fe00:14";

std::string text6(const platform::Ipv6Address& bytes)
{
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    return text;
}

platform::IcmpProbe probeTo(const char* destination, std::size_t size = 64, std::uint32_t timeoutMs = 500)
{
    platform::IcmpProbe probe;
    probe.destination = address6(destination);
    probe.data.assign(size, 0x45);
    probe.timeoutMs = timeoutMs;
    return probe;
}

class Echo6Transport : public ::testing::TestWithParam<IcmpSocketKind> {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        range_ = std::make_unique<PingGroupRange>(GetParam() == IcmpSocketKind::Datagram ? PingGroupRange::kEveryone
                                                                                         : PingGroupRange::kNobody);
        socket_ = Icmp6EchoSocket::open();
        ASSERT_TRUE(socket_) << "no ICMPv6 socket at all";
        ASSERT_EQ(socket_->kind(), GetParam());
    }
    void TearDown() override
    {
        socket_.reset();
        range_.reset();
    }

    std::unique_ptr<PingGroupRange> range_;
    std::unique_ptr<Icmp6EchoSocket> socket_;
};

TEST_P(Echo6Transport, OnLinkHostEchoesTheData)
{
    const auto outcome = socket_->echo(probeTo(lab::kHost1Address6, 64));
    ASSERT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(text6(outcome.from.bytes()), lab::kHost1Address6);
    EXPECT_EQ(outcome.data, std::vector<std::uint8_t>(64, 0x45));
    EXPECT_EQ(outcome.ttl, 64);
}

TEST_P(Echo6Transport, FarHostAnswersThroughBothRouters)
{
    const auto outcome = socket_->echo(probeTo(lab::kFarAddress6, 32));
    ASSERT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(text6(outcome.from.bytes()), lab::kFarAddress6);
    EXPECT_EQ(outcome.data.size(), 32u);
    EXPECT_EQ(outcome.ttl, 62) << "two routers lie on the way back";
}

TEST_P(Echo6Transport, ExpiringHopLimitIsAnsweredByEachRouterInTurn)
{
    struct Hop {
        std::uint8_t hopLimit;
        const char* router;
    };
    for (const Hop hop : {Hop{1, lab::kGatewayAddress6}, Hop{2, lab::kRouter2Address6}}) {
        auto probe = probeTo(lab::kFarAddress6, 32, 3000);
        probe.ttl = hop.hopLimit;
        const auto outcome = socket_->echo(probe);
        EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::TimeExceeded) << int(hop.hopLimit);
        EXPECT_EQ(text6(outcome.from.bytes()), hop.router) << int(hop.hopLimit);
    }
    // The hop limit goes back to the default for the next echo on the same socket.
    EXPECT_EQ(socket_->echo(probeTo(lab::kFarAddress6)).kind, IcmpOutcome::Kind::Reply);
}

TEST_P(Echo6Transport, APrefixNoRouterKnowsIsUnreachableFromTheGateway)
{
    const auto outcome = socket_->echo(probeTo(kUnroutedAddress6, 32, 3000));
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Unreachable);
    EXPECT_EQ(text6(outcome.from.bytes()), lab::kGatewayAddress6);
    EXPECT_EQ(outcome.code, 0) << "no route to destination";
}

TEST_P(Echo6Transport, ASilentAddressLeavesTheEchoUnanswered)
{
    EXPECT_EQ(socket_->echo(probeTo(kSilentAddress6)).kind, IcmpOutcome::Kind::TimedOut);
    // The socket serves the next echo as before.
    EXPECT_EQ(socket_->echo(probeTo(lab::kHost2Address6)).kind, IcmpOutcome::Kind::Reply);
}

TEST_P(Echo6Transport, ALinkLocalAddressIsReachedThroughItsZone)
{
    auto probe = probeTo(kHost1LinkLocal);
    const auto zone = platform::scopeIdOfZone(lab::kClientInterface);
    ASSERT_TRUE(zone.has_value());
    probe.scopeId = *zone;
    const auto outcome = socket_->echo(probe);
    ASSERT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(text6(outcome.from.bytes()), kHost1LinkLocal);
}

INSTANTIATE_TEST_SUITE_P(EachKind, Echo6Transport, ::testing::Values(IcmpSocketKind::Datagram, IcmpSocketKind::Raw),
                         [](const ::testing::TestParamInfo<IcmpSocketKind>& kind) {
                             return kind.param == IcmpSocketKind::Datagram ? "Datagram" : "Raw";
                         });

} // namespace
