// The lease files of this machine's DHCP clients, as texts.
#include "platform/net/LeaseFiles.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kDhclientLeases = R"(# dhclient leases
default-duid "\000\001\000\001";
lease {
  interface "eth0";
  fixed-address 192.0.2.23;
  option subnet-mask 255.255.255.0;
  option routers 192.0.2.1;
  option dhcp-server-identifier 192.0.2.250;
  option domain-name "lab.example; not a statement end";
  renew 2 2024/01/09 10:00:00;
}
lease {
  interface "eth1";
  fixed-address 198.51.100.40;
  option dhcp-server-identifier 198.51.100.1;
}
lease {
  interface "eth0";
  fixed-address 192.0.2.24;
  option domain-search "}";
  option host-name "{";
  option dhcp-server-identifier 192.0.2.251; # the current server
  option vendor-encapsulated-options 1:2:3;
}
lease6 {
  interface "eth0";
  ia-na 1a:2b:3c:4d {
    option dhcp-server-identifier 203.0.113.9;
  }
  option dhcp6.server-id 0:1:0:1;
}
lease {
  interface "eth2";
  fixed-address 203.0.113.5;
}
)";

} // namespace

TEST(DhclientLeases, TheLastLeaseOfTheInterfaceGivesTheServer)
{
    EXPECT_EQ(platform::parseDhclientLeases(kDhclientLeases, "eth0"), "192.0.2.251");
    EXPECT_EQ(platform::parseDhclientLeases(kDhclientLeases, "eth1"), "198.51.100.1");
    EXPECT_EQ(platform::parseDhclientLeases(kDhclientLeases, "eth2"), "") << "lease without server identifier";
    EXPECT_EQ(platform::parseDhclientLeases(kDhclientLeases, "wlan0"), "");
    EXPECT_EQ(platform::parseDhclientLeases("", "eth0"), "");
    EXPECT_EQ(platform::parseDhclientLeases("lease { interface \"eth0\"; option dhcp-server-identifier", "eth0"), "")
        << "a lease cut short counts for nothing";
}

TEST(NetworkdLease, ServerAddressLine)
{
    constexpr const char* lease = "# This is private data. Do not parse.\n"
                                  "ADDRESS=192.0.2.23\n"
                                  "NETMASK=255.255.255.0\n"
                                  "ROUTER=192.0.2.1\n"
                                  "SERVER_ADDRESS=192.0.2.250\n"
                                  "NEXT_SERVER=192.0.2.251\n";
    EXPECT_EQ(platform::parseNetworkdLease(lease), "192.0.2.250");
    EXPECT_EQ(platform::parseNetworkdLease("ADDRESS=192.0.2.23\n"), "");
    EXPECT_EQ(platform::parseNetworkdLease(""), "");
}

TEST(NetworkManagerLease, EitherClientsFormatGivesTheServer)
{
    struct Case {
        const char* what;
        const char* text;
        const char* server;
    };
    const Case cases[] = {
        {"written by its dhclient", "lease { interface \"eth0\"; option dhcp-server-identifier 198.51.100.2; }\n",
         "198.51.100.2"},
        {"written by its internal client", "ADDRESS=192.0.2.23\nSERVER_ADDRESS=203.0.113.1\n", "203.0.113.1"},
        {"a dhclient lease of another interface", "lease { interface \"eth1\"; option dhcp-server-identifier 198.51.100.2; }\n",
         ""},
        {"neither format", "[connection]\nid=wired\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::parseNetworkManagerLease(c.text, "eth0"), c.server) << c.what;
}
