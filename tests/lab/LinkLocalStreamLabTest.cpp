// TCP over the client's own link-local address, which is reached only through its interface. The
// FTP client opens its active data port on the local address of its control connection, so that
// address must keep its interface for the data listener to be bound at all, and the data
// connection is taken only from the control connection's peer, interface included.
#include "platform/net/InterfaceZone.h"
#include "platform/net/TcpConnection.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/LabTopology.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The client's link-local address, made from its hardware address 02:00:00:00:00:0a.
constexpr char kClientLinkLocal[] = "fe80::ff:fe00:a";

TEST(LinkLocalStream, TheControlConnectionsLocalAddressKeepsItsInterfaceForTheDataPort)
{
    SONDEL_REQUIRE_LAB();
    const auto zone = platform::scopeIdOfZone(lab::kClientInterface);
    ASSERT_TRUE(zone.has_value());
    platform::StreamAddress linkLocal;
    linkLocal.ipv6 = true;
    ASSERT_EQ(::inet_pton(AF_INET6, kClientLinkLocal, linkLocal.ipv6Bytes.data()), 1);
    linkLocal.scopeId = *zone;

    // A server on the link-local address, and a control connection to it.
    platform::DataListener server;
    ASSERT_EQ(server.open(linkLocal, 4), platform::DataListener::Failure::None);
    platform::TcpConnection control;
    ASSERT_TRUE(control.createIPv6());
    ASSERT_TRUE(control.connect6(linkLocal.ipv6Bytes, *zone, server.port(), 2s));
    const auto local = control.localStreamAddress();
    const auto peer = control.peerStreamAddress();
    ASSERT_TRUE(local && peer);
    EXPECT_EQ(local->scopeId, *zone);
    EXPECT_EQ(*peer, linkLocal);
    ASSERT_NE(server.acceptFrom(*local, platform::WaitClock::now() + 2s).connection, nullptr);

    // The data port as the client opens it in active mode, and the server's data connection.
    platform::DataListener data;
    ASSERT_EQ(data.open(*local, 4), platform::DataListener::Failure::None);
    platform::TcpConnection serverData;
    ASSERT_TRUE(serverData.createIPv6());
    ASSERT_TRUE(serverData.connect6(linkLocal.ipv6Bytes, *zone, data.port(), 2s));
    EXPECT_NE(data.acceptFrom(*peer, platform::WaitClock::now() + 2s).connection, nullptr);
}

} // namespace
