#pragma once

// The DHCP server of an adapter comes from these readers of lease files.
#include "platform/net/LeaseFiles.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the program knows about one network adapter: the fields the handheld's adapter-information
// call returned. Address texts are dotted IPv4 text, empty when the adapter has none.
struct AdapterInfo {
    std::string name;
    std::string description;
    unsigned type = 1; // interface type number (6 Ethernet, 24 loopback, ...; 1 for anything else)
    std::vector<std::uint8_t> hardwareAddress;
    std::string ipAddress, ipMask, gateway, dhcpServer;
};

// Where the adapter facts are read from. Tests point these at fixture folders.
struct AdapterSources {
    std::string sysClassNet = "/sys/class/net";
    std::string routeTable = "/proc/net/route";
    std::vector<std::string> dhclientLeaseFolders = {"/var/lib/dhcp", "/var/lib/dhclient"};
    std::string networkdLeaseFolder = "/run/systemd/netif/leases";
    std::string networkManagerFolder = "/var/lib/NetworkManager";
};

// Every adapter of this network namespace in interface index order (loopback first), or nothing
// when the list cannot be read or is empty. IPv4 addresses come from the live interfaces
// (getifaddrs), everything else from `sources`.
std::optional<std::vector<AdapterInfo>> readAdapters(const AdapterSources& sources = AdapterSources{});

// --- The pieces, each callable on its own text ---

// The handheld's interface type number for a Linux link type (ARPHRD_* from .../type).
unsigned linkTypeToInterfaceType(unsigned arphrd);

// The hardware address of a link ("00:0a:1b:2c:3d:4e" as in .../address); empty when the text is
// not a colon-separated list of hex pairs. At most `maxLength` bytes are kept: the adapter record
// has room for 8.
std::vector<std::uint8_t> parseHardwareAddress(std::string_view text, std::size_t maxLength = 8);

struct Route {
    std::string interfaceName;
    std::string destination; // dotted text
    std::string gateway;     // dotted text
    std::string mask;        // dotted text
    unsigned flags = 0;      // RTF_* (0x0001 up, 0x0002 gateway)
};

// The rows of /proc/net/route. The kernel prints each address as this machine's 32-bit integer
// of the network-order bytes, so the reader must know the byte order it was written in.
std::vector<Route> parseRouteTable(std::string_view text, std::endian byteOrder = std::endian::native);

// The gateway of the first route through `interfaceName` that has the gateway flag, or "".
std::string firstGatewayOf(const std::vector<Route>& routes, std::string_view interfaceName);

} // namespace platform
