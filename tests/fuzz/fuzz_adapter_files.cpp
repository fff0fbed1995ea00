// What the adapter list reads from the system's files: a link's hardware address, the route table
// in either byte order, and the DHCP leases of dhclient, systemd-networkd and NetworkManager (whose
// lease files hold one of the other two formats). The input is read as each of them.
#include "FuzzInput.h"

#include "platform/net/Adapters.h"

#include <algorithm>

namespace {

std::string reversedOctets(const std::string& dotted)
{
    std::vector<std::string_view> octets;
    std::string_view rest = dotted;
    for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos; rest.remove_prefix(dot + 1))
        octets.push_back(rest.substr(0, dot));
    octets.push_back(rest);
    std::string reversed;
    for (auto it = octets.rbegin(); it != octets.rend(); ++it)
        reversed += (reversed.empty() ? "" : ".") + std::string(*it);
    return reversed;
}

// The byte order only decides which end of each address field is its first octet.
void routeTable(std::string_view text)
{
    const auto little = platform::parseRouteTable(text, std::endian::little);
    const auto big = platform::parseRouteTable(text, std::endian::big);
    fuzz::require(little.size() == big.size(), "both byte orders read the same rows");
    for (std::size_t i = 0; i < little.size(); ++i) {
        fuzz::require(little[i].interfaceName == big[i].interfaceName && little[i].flags == big[i].flags,
                      "both byte orders read the same names and flags");
        fuzz::require(little[i].destination == reversedOctets(big[i].destination) &&
                          little[i].gateway == reversedOctets(big[i].gateway) &&
                          little[i].mask == reversedOctets(big[i].mask),
                      "the byte orders read each address in opposite octet order");
    }
    platform::firstGatewayOf(little, "eth0");
}

void hardwareAddress(std::string_view text)
{
    const auto full = platform::parseHardwareAddress(text, 32);
    const auto kept = platform::parseHardwareAddress(text);
    const std::vector<std::uint8_t> firstBytes(full.begin(), full.begin() + std::min<std::size_t>(8, full.size()));
    fuzz::require(kept == firstBytes, "a record of 8 bytes keeps the first 8 bytes of the address");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    hardwareAddress(text);
    routeTable(text);
    for (const std::string_view interface : {"eth0", "wlan0", ""})
        platform::parseDhclientLeases(text, interface);
    platform::parseNetworkdLease(text);
    return 0;
}
