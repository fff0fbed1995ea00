// The lab itself: what later lab tests take for granted about the network they run in.
#include "tests/support/LabCommand.h"
#include "tests/lab/LabGuard.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using lab::CommandResult;
using lab::runCommand;

// The address must be an AF_INET one. The family is not checked here, so callers filter on
// sa_family or ask the resolver for AF_INET only.
std::string ipv4Text(const sockaddr* address)
{
    // The buffer starts zeroed, so a failed conversion gives an empty string, which then fails the
    // comparison in the test.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
}

std::string ipv6Text(const sockaddr* address)
{
    // INET6_ADDRSTRLEN leaves room for the longest written form and its terminator.
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    // inet_ntop writes the shortened lower-case form and no interface zone, so the texts compared
    // with this result must be written the same way.
    return text;
}

// A file that is missing or empty gives an empty string, so the caller's comparison fails instead
// of an exception being thrown. getline also drops the line end that sysfs puts after a value.
std::string readFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

struct NamedAddress {
    const char* name;
    const char* address;
};

// Each row is checked in both directions, so an address belongs here only with the name that a
// reverse lookup returns for it.
constexpr NamedAddress kHostsFile[] = {
    {lab::kClientName, lab::kClientAddress},
    {lab::kHost1Name, lab::kHost1Address},
    {lab::kHost2Name, lab::kHost2Address},
    {lab::kGatewayName, lab::kGatewayAddress},
    {lab::kGatewayTransitName, lab::kGatewayTransitAddress},
    {lab::kRouter2Name, lab::kRouter2Address},
    {lab::kRouter2FarName, lab::kRouter2FarAddress},
    {lab::kFarName, lab::kFarAddress},
    {"localhost", "127.0.0.1"},
};

// Names with only an IPv6 address, and each host's IPv6 address, which its plain name has too.
struct NamedAddress6 {
    const char* v6Name;
    const char* dualName;
    const char* address;
};

// Both names of a row must resolve to its address over IPv6, but the reverse lookup has to return
// v6Name.
constexpr NamedAddress6 kHostsFile6[] = {
    {lab::kClientName6, lab::kClientName, lab::kClientAddress6},
    {lab::kHost1Name6, lab::kHost1Name, lab::kHost1Address6},
    {lab::kHost2Name6, lab::kHost2Name, lab::kHost2Address6},
    {lab::kGatewayName6, lab::kGatewayName, lab::kGatewayAddress6},
    {lab::kGatewayTransitName6, lab::kGatewayTransitName, lab::kGatewayTransitAddress6},
    {lab::kRouter2Name6, lab::kRouter2Name, lab::kRouter2Address6},
    {lab::kRouter2FarName6, lab::kRouter2FarName, lab::kRouter2FarAddress6},
    {lab::kFarName6, lab::kFarName, lab::kFarAddress6},
};

// The first address getaddrinfo gives for `name` in `family`, as text; empty when none.
std::string firstAddressOf(const char* name, int family)
{
    // getaddrinfo requires the hint fields that are not set to be zero or null, hence the braces.
    addrinfo hints{};
    hints.ai_family = family;
    // Without a socket type the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An unknown name and a name with no address in this family both end here. The list is filled
    // in only on success, so there is nothing to free.
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        return {};
    // ai_addr points into the resolver's list, so the text is made before the list is freed.
    const std::string text = family == AF_INET6 ? ipv6Text(found->ai_addr) : ipv4Text(found->ai_addr);
    ::freeaddrinfo(found);
    return text;
}

} // namespace

TEST(LabTopology, ThisProcessRunsInsideTheClientNamespace)
{
    // The guard skips or fails by returning from the function it stands in, so it has to be
    // written in the test body itself and not in a helper.
    SONDEL_REQUIRE_LAB();
    std::string why;
    EXPECT_TRUE(lab::insideLabClient(&why)) << why;
}

TEST(LabTopology, ClientInterfaceHasTheLabAddressAndFixedMac)
{
    SONDEL_REQUIRE_LAB();
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    std::string address;
    std::string netmask;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface can be listed without an address, so ifa_addr is tested before its family
        // is read. The same interface has one entry per address, and the family test passes over
        // its IPv6 and link-layer entries.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
            std::string(entry->ifa_name) == lab::kClientInterface) {
            address = ipv4Text(entry->ifa_addr);
            netmask = ipv4Text(entry->ifa_netmask);
        }
    }
    ::freeifaddrs(list);
    // When no entry matched, both strings are still empty and these comparisons fail.
    EXPECT_EQ(address, lab::kClientAddress);
    EXPECT_EQ(netmask, lab::kClientNetmask);
    EXPECT_EQ(readFirstLine(std::string("/sys/class/net/") + lab::kClientInterface + "/address"), lab::kClientMac);
}

TEST(LabTopology, ClientInterfaceHasTheLabIPv6Address)
{
    SONDEL_REQUIRE_LAB();
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    bool found = false;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // The interface can hold other IPv6 addresses, such as its link-local one, so the address
        // is compared as well as the name. The expected mask is four groups of 16 set bits, which
        // makes 64.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET6 &&
            std::string(entry->ifa_name) == lab::kClientInterface && ipv6Text(entry->ifa_addr) == lab::kClientAddress6)
            found = ipv6Text(entry->ifa_netmask) == "ffff:ffff:ffff:ffff::";
    }
    ::freeifaddrs(list);
    EXPECT_TRUE(found) << lab::kClientAddress6 << "/64 on " << lab::kClientInterface;
}

TEST(LabTopology, DefaultIPv6RouteGoesThroughTheGateway)
{
    SONDEL_REQUIRE_LAB();
    // /proc/net/ipv6_route: destination, its prefix length, source, its prefix length, next hop,
    // metric, reference count, use, flags, interface; addresses as 32 hex digits.
    std::ifstream routes("/proc/net/ipv6_route");
    ASSERT_TRUE(routes);
    std::string line;
    std::string nextHop;
    std::string nextHopInterface;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string destination, destinationLength, source, sourceLength, hop, metric, refCount, use, flags, iface;
        fields >> destination >> destinationLength >> source >> sourceLength >> hop >> metric >> refCount >> use >> flags >>
            iface;
        // A default route has an all-zero destination and a prefix length of 00. The kernel can
        // list such an entry on the loopback interface too, and that one leads to no router.
        if (destination == std::string(32, '0') && destinationLength == "00" && iface != "lo") {
            in6_addr raw{};
            // Two hex digits make one byte, already in network order: a hop that begins "fe80"
            // gives 0xfe from position 0 and 0x80 from position 2.
            for (int i = 0; i < 16; ++i)
                raw.s6_addr[i] = static_cast<std::uint8_t>(std::stoul(hop.substr(static_cast<std::size_t>(2 * i), 2), nullptr, 16));
            char text[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET6, &raw, text, sizeof text);
            nextHop = text;
            nextHopInterface = iface;
        }
    }
    // With no default route in the table both strings stay empty, and both checks fail.
    EXPECT_EQ(nextHop, lab::kGatewayAddress6);
    EXPECT_EQ(nextHopInterface, lab::kClientInterface);
}

TEST(LabTopology, DefaultRouteGoesThroughTheGateway)
{
    SONDEL_REQUIRE_LAB();
    std::ifstream routes("/proc/net/route");
    ASSERT_TRUE(routes);
    std::string line;
    std::getline(routes, line); // column headers
    std::string gateway;
    std::string gatewayInterface;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gatewayHex, flags, refCount, use, metric, mask;
        fields >> iface >> destination >> gatewayHex >> flags >> refCount >> use >> metric >> mask;
        // The mask is tested too, because a zero destination with a longer mask is not the default
        // route.
        if (destination == "00000000" && mask == "00000000") {
            // The kernel prints the address as it lies in memory, so the value is already in
            // network byte order when read back on this machine.
            in_addr raw{};
            // On a little-endian machine a gateway with the bytes C0 00 02 01 is printed as
            // 010200C0. Parsed as a number and stored again, it has the same bytes in memory, so
            // no htonl is needed.
            raw.s_addr = static_cast<in_addr_t>(std::stoul(gatewayHex, nullptr, 16));
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &raw, text, sizeof text);
            gateway = text;
            gatewayInterface = iface;
        }
    }
    EXPECT_EQ(gateway, lab::kGatewayAddress);
    EXPECT_EQ(gatewayInterface, lab::kClientInterface);
}

TEST(LabTopology, HostsFileNamesResolveBothWays)
{
    SONDEL_REQUIRE_LAB();
    for (const auto& [name, address] : kHostsFile) {
        SCOPED_TRACE(name);
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        // This has to be an ASSERT: after a failure `found` is null, and the next line reads
        // through it.
        ASSERT_EQ(::getaddrinfo(name, nullptr, &hints, &found), 0);
        EXPECT_EQ(ipv4Text(found->ai_addr), address);
        ::freeaddrinfo(found);

        sockaddr_in reverse{};
        reverse.sin_family = AF_INET;
        // inet_pton returns 1 only for well-formed text, so a mistyped address in the table stops
        // the test here.
        ASSERT_EQ(::inet_pton(AF_INET, address, &reverse.sin_addr), 1);
        char host[NI_MAXHOST] = {};
        // NI_NAMEREQD makes an address without a name an error. Without the flag the call would
        // succeed and return the address as text.
        ASSERT_EQ(::getnameinfo(reinterpret_cast<const sockaddr*>(&reverse), sizeof reverse, host, sizeof host,
                                nullptr, 0, NI_NAMEREQD),
                  0);
        EXPECT_STREQ(host, name);
    }
}

TEST(LabTopology, IPv6NamesResolveBothWaysAndPlainNamesAreDualStack)
{
    SONDEL_REQUIRE_LAB();
    for (const auto& [v6Name, dualName, address] : kHostsFile6) {
        SCOPED_TRACE(v6Name);
        EXPECT_EQ(firstAddressOf(v6Name, AF_INET6), address);
        // An empty result means that the lookup failed. The line above has shown that the name
        // exists, so what it lacks is an IPv4 address.
        EXPECT_EQ(firstAddressOf(v6Name, AF_INET), "") << "an IPv6-only name";
        EXPECT_EQ(firstAddressOf(dualName, AF_INET6), address);

        sockaddr_in6 reverse{};
        reverse.sin6_family = AF_INET6;
        ASSERT_EQ(::inet_pton(AF_INET6, address, &reverse.sin6_addr), 1);
        char host[NI_MAXHOST] = {};
        ASSERT_EQ(::getnameinfo(reinterpret_cast<const sockaddr*>(&reverse), sizeof reverse, host, sizeof host,
                                nullptr, 0, NI_NAMEREQD),
                  0);
        EXPECT_STREQ(host, v6Name);
    }
}

TEST(LabTopology, UnknownNameFailsFastInsideTheLab)
{
    SONDEL_REQUIRE_LAB();
    // The client's resolver points at its own loopback, where nothing answers. A resolver that
    // tried a real server would wait 5 s per try; tools that resolve in the window thread must not.
    const auto start = std::chrono::steady_clock::now();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // The .invalid top-level domain is reserved and never registered, so no real name can match.
    const int error = ::getaddrinfo("lab-nowhere.invalid", nullptr, &hints, &found);
    // The time is taken before the result is freed or checked, so it covers the lookup alone.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (error == 0)
        ::freeaddrinfo(found);
    EXPECT_NE(error, 0);
    // The limit is half of a single 5 s try, so even one wait for a server fails the test.
    EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST(LabTopology, EveryHostAnswersEchoIncludingTheFarHostBehindBothRouters)
{
    SONDEL_REQUIRE_LAB();
    for (const char* address : {lab::kHost1Address, lab::kHost2Address, lab::kGatewayAddress, lab::kFarAddress}) {
        SCOPED_TRACE(address);
        // -n keeps ping from looking up names, so its output shows the plain address searched for
        // below. -c1 and -W1 send one request and wait at most a second for the answer.
        const CommandResult ping = runCommand(std::string("ping -n -c1 -W1 ") + address);
        EXPECT_EQ(ping.status, 0) << ping.output;
        // The exit status says only that a reply came; the text shows which address sent it.
        EXPECT_NE(ping.output.find(std::string("bytes from ") + address), std::string::npos) << ping.output;
    }
}

TEST(LabTopology, RoutersAnswerAnExpiredTtlWithTimeExceeded)
{
    SONDEL_REQUIRE_LAB();
    struct Case {
        int ttl;
        const char* router; // the address the answer comes from: each router's side facing the client
    };
    // Each router takes one off the TTL and drops the packet at zero. A TTL of 1 ends at the
    // gateway; a TTL of 2 leaves the gateway as 1 and ends at the second router.
    for (const Case& hop : {Case{1, lab::kGatewayAddress}, Case{2, lab::kRouter2Address}}) {
        SCOPED_TRACE(hop.ttl);
        const CommandResult ping =
            runCommand("ping -n -c1 -W1 -t" + std::to_string(hop.ttl) + " " + lab::kFarAddress);
        // Ping exits with 0 only after an echo reply, and an error message from a router is not
        // one.
        EXPECT_NE(ping.status, 0) << ping.output;
        EXPECT_NE(ping.output.find(std::string("From ") + hop.router + " icmp_seq=1 Time to live exceeded"),
                  std::string::npos)
            << ping.output;
    }
}

TEST(LabTopology, EveryHostAnswersIPv6EchoIncludingTheFarHostBehindBothRouters)
{
    SONDEL_REQUIRE_LAB();
    for (const char* address : {lab::kHost1Address6, lab::kHost2Address6, lab::kGatewayAddress6, lab::kFarAddress6}) {
        SCOPED_TRACE(address);
        // -6 makes ping use IPv6; the other options do the same as in the IPv4 test.
        const CommandResult ping = runCommand(std::string("ping -6 -n -c1 -W1 ") + address);
        EXPECT_EQ(ping.status, 0) << ping.output;
        EXPECT_NE(ping.output.find(std::string("bytes from ") + address), std::string::npos) << ping.output;
    }
}

TEST(LabTopology, RoutersAnswerAnExpiredHopLimitWithTimeExceeded)
{
    SONDEL_REQUIRE_LAB();
    struct Case {
        int hopLimit;
        const char* router;
    };
    // The hop limit counts down as the TTL does, so 1 ends at the gateway and 2 at the second
    // router.
    for (const Case& hop : {Case{1, lab::kGatewayAddress6}, Case{2, lab::kRouter2Address6}}) {
        SCOPED_TRACE(hop.hopLimit);
        const CommandResult ping =
            runCommand("ping -6 -n -c1 -W1 -t" + std::to_string(hop.hopLimit) + " " + lab::kFarAddress6);
        EXPECT_NE(ping.status, 0) << ping.output;
        // For IPv6 ping words the error differently from IPv4, so the two tests cannot share the
        // search text.
        EXPECT_NE(ping.output.find(std::string("From ") + hop.router + " icmp_seq=1 Time exceeded: Hop limit"),
                  std::string::npos)
            << ping.output;
    }
}
