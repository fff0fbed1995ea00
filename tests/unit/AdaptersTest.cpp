#include "platform/net/Adapters.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::AdapterInfo;
using Bytes = std::vector<std::uint8_t>;

TEST(LinkType, MapsToTheInterfaceTypeNumbers)
{
    struct Case {
        unsigned arphrd;
        unsigned type;
        const char* what;
    };
    const Case cases[] = {
        {1, 6, "ARPHRD_ETHER"},
        {772, 24, "ARPHRD_LOOPBACK"},
        {512, 23, "ARPHRD_PPP"},
        {256, 28, "ARPHRD_SLIP"},
        {257, 28, "ARPHRD_CSLIP"},
        {258, 28, "ARPHRD_SLIP6"},
        {259, 28, "ARPHRD_CSLIP6"},
        {6, 9, "ARPHRD_IEEE802"},
        {800, 9, "ARPHRD_IEEE802_TR"},
        {774, 15, "ARPHRD_FDDI"},
        {0, 1, "ARPHRD_NETROM"},
        {2, 1, "ARPHRD_EETHER"},
        {32, 1, "ARPHRD_INFINIBAND"},
        {776, 1, "ARPHRD_SIT"},
        {801, 1, "ARPHRD_IEEE80211"},
        {65534, 1, "ARPHRD_NONE (tun)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::linkTypeToInterfaceType(c.arphrd), c.type) << c.what;
}

TEST(HardwareAddressText, ParsesColonSeparatedHexPairs)
{
    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"02:fc:00:1a:2B:ff\n", {0x02, 0xFC, 0x00, 0x1A, 0x2B, 0xFF}},
        {"00:00:00:00:00:00", {0, 0, 0, 0, 0, 0}},
        {"c0:00:02:01", {0xC0, 0x00, 0x02, 0x01}}, // ipip tunnel: the local IPv4 address
        {"", {}},
        {"\n", {}},
        {"0:1:2", {}},           // pairs only
        {"zz:00:00", {}},        // not hex
        {"00:11:", {}},          // dangling separator
        {"00-11-22", {}},        // wrong separator
        // Longer link addresses keep the 8 bytes the adapter record has room for.
        {"80:00:00:48:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0f:81:31", {0x80, 0x00, 0x00, 0x48, 0xFE, 0x80, 0x00, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::parseHardwareAddress(c.text), c.bytes) << '"' << c.text << '"';
}

namespace {

// As the kernel writes it on a little-endian machine, padded lines included.
constexpr const char* kRouteTable =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT          \n"
    "eth1\t007100CB\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0                    \n"
    "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0                 \n"
    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0                   \n"
    "eth1\t00000000\t017100CB\t0003\t0\t0\t600\t00000000\t0\t0\t0                 \n"
    "eth0\t00000000\t020200C0\t0003\t0\t0\t200\t00000000\t0\t0\t0                 \n"
    "eth2\t006433C6\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0                   \n"
    "eth2\t006433C6\t00000000\t0000\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
    "broken line\n";

} // namespace

TEST(RouteTable, ParsesEveryRouteRow)
{
    const auto routes = platform::parseRouteTable(kRouteTable, std::endian::little);
    ASSERT_EQ(routes.size(), 7u);
    EXPECT_EQ(routes[0].interfaceName, "eth1");
    EXPECT_EQ(routes[0].destination, "203.0.113.0");
    EXPECT_EQ(routes[0].mask, "255.255.255.0");
    EXPECT_EQ(routes[1].gateway, "192.0.2.1");
    EXPECT_EQ(routes[1].flags, 3u);
}

TEST(RouteTable, FirstGatewayIsTheFirstGatewayRouteOfThatInterface)
{
    const auto routes = platform::parseRouteTable(kRouteTable, std::endian::little);
    EXPECT_EQ(platform::firstGatewayOf(routes, "eth0"), "192.0.2.1");
    EXPECT_EQ(platform::firstGatewayOf(routes, "eth1"), "203.0.113.1");
    EXPECT_EQ(platform::firstGatewayOf(routes, "eth2"), "") << "on-link routes only";
    EXPECT_EQ(platform::firstGatewayOf(routes, "eth"), "") << "names match whole";
    EXPECT_EQ(platform::firstGatewayOf(platform::parseRouteTable(""), "eth0"), "");
}

TEST(RouteTable, ReadsTheAddressesInTheByteOrderTheyWereWrittenIn)
{
    const auto routes = platform::parseRouteTable("eth0 00000000 C0000201 0003 0 0 0 00000000 0 0 0\n", std::endian::big);
    EXPECT_EQ(platform::firstGatewayOf(routes, "eth0"), "192.0.2.1");
}

namespace {

// A folder tree standing in for /sys/class/net, /proc/net/route and the lease folders, in a
// temporary folder of its own.
class FixtureTree {
public:
    void write(const std::string& relativePath, const std::string& text) const
    {
        const fs::path path = folder_.path() / relativePath;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void link(const std::string& name, unsigned index, unsigned arphrd, const std::string& address,
              const std::string& alias = "") const
    {
        const std::string folder = "sys/" + name + "/";
        write(folder + "ifindex", std::to_string(index) + "\n");
        write(folder + "type", std::to_string(arphrd) + "\n");
        write(folder + "address", address + "\n");
        write(folder + "addr_len", std::to_string((address.size() + 1) / 3) + "\n");
        write(folder + "ifalias", alias + "\n");
    }
    std::string path(const std::string& relativePath) const { return folder_.file(relativePath); }
    platform::AdapterSources sources() const
    {
        return {path("sys"), path("route"), {path("dhcp"), path("dhclient")}, path("networkd"), path("nm")};
    }

private:
    TempFolder folder_;
};

const AdapterInfo* find(const std::vector<AdapterInfo>& adapters, const std::string& name)
{
    const auto it = std::find_if(adapters.begin(), adapters.end(), [&](const AdapterInfo& a) { return a.name == name; });
    return it == adapters.end() ? nullptr : &*it;
}

} // namespace

TEST(ReadAdapters, AssemblesEveryLinkInIndexOrder)
{
    // Names that no live interface carries, so that no IPv4 address joins them.
    FixtureTree tree;
    tree.link("fxz", 2, 1, "02:00:00:00:00:0a", "uplink to the lab");
    tree.link("fxa", 3, 512, "");
    tree.link("fxm", 1, 772, "00:00:00:00:00:00");
    tree.write("sys/bonding_masters", "\n");
    tree.write("sys/fxbroken/type", "1\n"); // no ifindex: not a link
    tree.write("route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                        "fxa\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
                        "fxz\t00000000\t" + std::string(std::endian::native == std::endian::little ? "010200C0" : "C0000201")
                        + "\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
    tree.write("networkd/2", "ADDRESS=192.0.2.23\nSERVER_ADDRESS=192.0.2.250\n");
    tree.write("dhcp/dhclient.fxa.leases", "lease { interface \"fxa\"; option dhcp-server-identifier 198.51.100.1; }\n");

    const auto adapters = platform::readAdapters(tree.sources());
    ASSERT_TRUE(adapters.has_value());
    ASSERT_EQ(adapters->size(), 3u);
    EXPECT_EQ((*adapters)[0].name, "fxm");
    EXPECT_EQ((*adapters)[1].name, "fxz");
    EXPECT_EQ((*adapters)[2].name, "fxa");

    const AdapterInfo& loopback = (*adapters)[0];
    EXPECT_EQ(loopback.type, 24u);
    EXPECT_EQ(loopback.description, "");
    EXPECT_EQ(loopback.hardwareAddress, Bytes(6, 0));
    EXPECT_EQ(loopback.gateway, "");
    EXPECT_EQ(loopback.dhcpServer, "");

    const AdapterInfo& ethernet = (*adapters)[1];
    EXPECT_EQ(ethernet.type, 6u);
    EXPECT_EQ(ethernet.description, "uplink to the lab");
    EXPECT_EQ(ethernet.hardwareAddress, (Bytes{0x02, 0, 0, 0, 0, 0x0A}));
    EXPECT_EQ(ethernet.gateway, "192.0.2.1");
    EXPECT_EQ(ethernet.dhcpServer, "192.0.2.250");
    EXPECT_EQ(ethernet.ipAddress, "");
    EXPECT_EQ(ethernet.ipMask, "");

    const AdapterInfo& ppp = (*adapters)[2];
    EXPECT_EQ(ppp.type, 23u);
    EXPECT_TRUE(ppp.hardwareAddress.empty());
    EXPECT_EQ(ppp.gateway, "") << "a route without the gateway flag names no gateway";
    EXPECT_EQ(ppp.dhcpServer, "198.51.100.1");
}

TEST(ReadAdapters, DhcpServerFromNetworkManagerLeasesOfThatInterfaceOnly)
{
    FixtureTree tree;
    tree.link("fxq", 7, 1, "02:00:00:00:00:07");
    tree.link("fxq1", 8, 1, "02:00:00:00:00:08");
    // The internal client writes networkd's format, NetworkManager's dhclient its own.
    tree.write("nm/internal-0b6c1d2e-fxq1.lease", "SERVER_ADDRESS=203.0.113.1\n");
    tree.write("nm/dhclient-4a5b6c7d-fxq.lease", "lease { interface \"fxq\"; option dhcp-server-identifier 198.51.100.2; }\n");
    tree.write("nm/timestamps", "[timestamps]\n");

    const auto adapters = platform::readAdapters(tree.sources());
    ASSERT_TRUE(adapters.has_value());
    ASSERT_NE(find(*adapters, "fxq"), nullptr);
    ASSERT_NE(find(*adapters, "fxq1"), nullptr);
    EXPECT_EQ(find(*adapters, "fxq")->dhcpServer, "198.51.100.2");
    EXPECT_EQ(find(*adapters, "fxq1")->dhcpServer, "203.0.113.1");
}

TEST(ReadAdapters, NothingWhenTheListCannotBeReadOrIsEmpty)
{
    FixtureTree tree;
    EXPECT_FALSE(platform::readAdapters(tree.sources()).has_value()) << "no folder";
    tree.write("sys/bonding_masters", "\n");
    EXPECT_FALSE(platform::readAdapters(tree.sources()).has_value()) << "no links";
}

TEST(ReadAdapters, ThisMachineHasItsLoopbackFirst)
{
    const auto adapters = platform::readAdapters();
    ASSERT_TRUE(adapters.has_value());
    ASSERT_FALSE(adapters->empty());
    const AdapterInfo& first = adapters->front();
    EXPECT_EQ(first.name, "lo");
    EXPECT_EQ(first.type, 24u);
    EXPECT_EQ(first.ipAddress, "127.0.0.1");
    EXPECT_EQ(first.ipMask, "255.0.0.0");
    EXPECT_EQ(first.gateway, "");
}
