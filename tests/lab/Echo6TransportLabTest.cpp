// What only ICMPv6 is tried for on the real lab network, once over a datagram ("ping") socket and
// once over a raw socket (tests/lab/EchoTransportFixture.h); what both families do alike is in
// EchoTransportLabTest.cpp.
#include "platform/net/InterfaceZone.h"

#include "tests/lab/EchoTransportFixture.h"

namespace {

using platform::IcmpOutcome;

// An address on the client link that nobody holds, and one in a prefix no router knows.
constexpr char kSilentAddress6[] = "2001:db8:1::99";
constexpr char kUnroutedAddress6[] = "2001:db8:99::1";
// host1's link-local address, made from its hardware address 02:00:00:00:00:14.
constexpr char kHost1LinkLocal[] = "fe80::ff:fe00:14";

template <class Socket>
class Echo6Transport : public echo_lab::EchoTransport<Socket> {};

TYPED_TEST_SUITE(Echo6Transport, echo_lab::Ipv6Sockets, echo_lab::EchoSocketNames);

TYPED_TEST(Echo6Transport, APrefixNoRouterKnowsIsUnreachableFromTheGateway)
{
    const auto outcome = this->socket_->echo(TypeParam::probeTo(kUnroutedAddress6, 32, 3000));
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Unreachable);
    EXPECT_EQ(TypeParam::textOf(outcome.from), lab::kGatewayAddress6);
    EXPECT_EQ(outcome.code, 0) << "no route to destination";
}

TYPED_TEST(Echo6Transport, ASilentAddressLeavesTheEchoUnanswered)
{
    EXPECT_EQ(this->socket_->echo(TypeParam::probeTo(kSilentAddress6)).kind, IcmpOutcome::Kind::TimedOut);
    // The socket serves the next echo as before.
    EXPECT_EQ(this->socket_->echo(TypeParam::probeTo(lab::kHost2Address6)).kind, IcmpOutcome::Kind::Reply);
}

TYPED_TEST(Echo6Transport, ALinkLocalAddressIsReachedThroughItsZone)
{
    auto probe = TypeParam::probeTo(kHost1LinkLocal);
    const auto zone = platform::scopeIdOfZone(lab::kClientInterface);
    ASSERT_TRUE(zone.has_value());
    probe.scopeId = *zone;
    const auto outcome = this->socket_->echo(probe);
    ASSERT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(TypeParam::textOf(outcome.from), kHost1LinkLocal);
}

} // namespace
