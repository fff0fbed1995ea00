/*
 * Builds a list of the machine's network adapters from the kernel's per-interface folders, the
 * route table, getifaddrs and the lease files of DHCP clients. readAdapters first collects one
 * Link per interface folder, then sorts them by index and fills in address, mask, gateway and DHCP
 * server, joining the sources by interface name. Only an interface's index is indispensable; other
 * details that cannot be read stay empty or take a fallback. The text parsers return views or
 * small values and skip or reject malformed input instead of throwing.
 */
#include "platform/net/Adapters.h"

#include "common/text/TextHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr unsigned kRouteGatewayFlag = 0x0002; // RTF_GATEWAY

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Splits at runs of white space, so padding between columns or at the line's end yields no empty
// fields. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && texts::isWhiteSpace(line[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !texts::isWhiteSpace(line[pos]))
            ++pos;
        if (pos > start)
            fields.push_back(line.substr(start, pos - start));
    }
    return fields;
}

// A final line end adds no empty line, but an empty line in the middle is kept: "a\n\nb\n" gives
// "a", "" and "b". The results are views into text.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Accepts a number only if it fills the whole trimmed text and fits the type: "12\n" gives 12,
// while "12x", an empty text, or "300" for an 8-bit type give nothing. Base 16 takes bare digits,
// so a "0x" prefix is refused as well.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text, int base = 10)
{
    text = texts::trimWhiteSpace(text);
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string dottedFromOctets(const std::uint8_t (&octets)[4])
{
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) + '.'
        + std::to_string(octets[3]);
}

// A route table address: the network-order bytes read back as an integer of `byteOrder`.
std::string dottedFromRouteField(std::uint32_t value, std::endian byteOrder)
{
    // The table prints each address as one host integer, so the first octet is the lowest byte on
    // a little-endian machine and the highest on a big-endian one. The mask field 00FFFFFF read as
    // little-endian gives FF, FF, FF, 00, that is 255.255.255.0.
    std::uint8_t octets[4];
    for (int i = 0; i < 4; ++i) {
        const int shift = byteOrder == std::endian::little ? 8 * i : 8 * (3 - i);
        octets[i] = static_cast<std::uint8_t>(value >> shift);
    }
    return dottedFromOctets(octets);
}

// Nothing means the file could not be opened, while an empty file gives an empty string. The
// content is streamed to its end because files under /proc report a size of 0.
std::optional<std::string> readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(content).str();
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Regular files of `folder` whose names pass `wanted`, oldest first, so that a later answer
// comes from a newer file.
template <typename Wanted>
std::vector<fs::path> filesByAge(const fs::path& folder, Wanted wanted)
{
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    // A missing or unreadable folder ends the loop and leaves the files found so far, possibly
    // none. Errors on a single entry go to entryError, so one file that vanishes meanwhile does
    // not stop the scan.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || !wanted(it->path().filename().string()))
            continue;
        const auto written = it->last_write_time(entryError);
        if (!entryError)
            found.emplace_back(written, it->path());
    }
    // Pairs compare by time first and by path for equal times, which keeps the order stable
    // between runs.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& [written, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

// Asks the three kinds of lease store in a fixed order and stops at the first that names a server;
// the result is empty when none does.
std::string dhcpServerOf(const AdapterSources& sources, const std::string& name, unsigned ifindex)
{
    // systemd-networkd keeps the current lease only, under the interface index.
    if (auto lease = readText(fs::path(sources.networkdLeaseFolder) / std::to_string(ifindex))) {
        if (auto server = parseNetworkdLease(*lease); !server.empty())
            return server;
    }

    // NetworkManager names its lease files "<client>-<connection uuid>-<ifname>.lease".
    std::string server;
    // The leading dash keeps other names with the same ending out: for "eth0" the suffix is
    // "-eth0.lease", which a file ending in "-veth0.lease" does not match.
    const std::string managerSuffix = "-" + name + ".lease";
    for (const auto& path :
         filesByAge(sources.networkManagerFolder, [&](const std::string& file) { return endsWith(file, managerSuffix); })) {
        if (auto lease = readText(path)) {
            // Files come oldest first, so each answer replaces an older one; a file that names no
            // server leaves the earlier answer standing.
            if (auto found = parseNetworkManagerLease(*lease, name); !found.empty())
                server = std::move(found);
        }
    }
    if (!server.empty())
        return server;

    // The answer carries over from folder to folder, so a later folder in the list outranks an
    // earlier one, and age decides only within a folder.
    for (const auto& folder : sources.dhclientLeaseFolders) {
        const auto leaseFile = [](const std::string& file) { return endsWith(file, ".leases") || endsWith(file, ".lease"); };
        for (const auto& path : filesByAge(folder, leaseFile)) {
            if (auto lease = readText(path)) {
                if (auto found = parseDhclientLeases(*lease, name); !found.empty())
                    server = std::move(found);
            }
        }
    }
    return server;
}

struct Ipv4Entry {
    std::string address, mask;
};

// Gives an empty string for a null pointer or another address family, so an interface without a
// netmask needs no check by the caller.
std::string dottedOf(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr)
        return {};
    return text;
}

// The first IPv4 address and mask of every interface of this process's network namespace.
std::map<std::string, Ipv4Entry> firstIpv4ByInterface()
{
    std::map<std::string, Ipv4Entry> result;
    ifaddrs* list = nullptr;
    // On failure the map is empty, and readAdapters still reports the adapters, only without
    // address and mask.
    if (getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr || entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // try_emplace keeps the entry already there, which is how the first address of an
        // interface wins. The strings are copies, so they survive freeifaddrs.
        result.try_emplace(entry->ifa_name, Ipv4Entry{dottedOf(entry->ifa_addr), dottedOf(entry->ifa_netmask)});
    }
    freeifaddrs(list);
    return result;
}

// The index stays beside the info because readAdapters needs it for sorting and for finding the
// networkd lease.
struct Link {
    unsigned index = 0;
    AdapterInfo info;
};

template <typename Number>
std::optional<Number> readNumber(const fs::path& path)
{
    const auto text = readText(path);
    return text ? parseNumber<Number>(*text) : std::nullopt;
}

// Without a readable ifindex the folder is not taken as an interface; a failure of any other file
// leaves the link in the list.
std::optional<Link> readLink(const fs::path& folder)
{
    const auto index = readNumber<unsigned>(folder / "ifindex");
    if (!index)
        return std::nullopt;
    Link link;
    link.index = *index;
    link.info.name = folder.filename().string();

    const auto arphrd = readNumber<unsigned>(folder / "type");
    // An unreadable type gets 1, the same value linkTypeToInterfaceType gives for a type it does
    // not know.
    link.info.type = arphrd ? linkTypeToInterfaceType(*arphrd) : 1;

    if (auto address = readText(folder / "address")) {
        link.info.hardwareAddress = parseHardwareAddress(*address);
        const auto length = readNumber<std::size_t>(folder / "addr_len");
        // The kernel's length can only shorten the address: 8 parsed bytes with a length of 6
        // become 6, but 4 bytes are never padded to 6.
        if (length && *length < link.info.hardwareAddress.size())
            link.info.hardwareAddress.resize(*length);
    }

    if (auto alias = readText(folder / "ifalias")) {
        // The alias is free text; only the line end the kernel adds is not part of it.
        alias->resize(texts::trimLineEnd(*alias).size());
        link.info.description = std::move(*alias);
    }
    return link;
}

} // namespace

// Several link types share one result: both token ring types give 9 and the four SLIP variants 28.
// Unlisted types, such as tunnels, fall to 1.
unsigned linkTypeToInterfaceType(unsigned arphrd)
{
    switch (arphrd) {
    case ARPHRD_ETHER:
        return 6;
    case ARPHRD_IEEE802:
    case ARPHRD_IEEE802_TR:
        return 9;
    case ARPHRD_FDDI:
        return 15;
    case ARPHRD_PPP:
        return 23;
    case ARPHRD_LOOPBACK:
        return 24;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6:
        return 28;
    default:
        return 1;
    }
}

// Takes pairs of hex digits joined by colons, so "0a:1B" gives 10 and 27. One malformed pair voids
// the whole address, and a trailing colon counts as one because an empty pair follows it.
std::vector<std::uint8_t> parseHardwareAddress(std::string_view text, std::size_t maxLength)
{
    text = texts::trimWhiteSpace(text);
    std::vector<std::uint8_t> bytes;
    if (text.empty())
        return bytes;
    while (true) {
        const std::size_t colon = text.find(':');
        const std::string_view pair = text.substr(0, colon);
        // parseNumber trims white space and would read " 1" as 1, so both characters are checked
        // first.
        const bool isPair = pair.size() == 2 && isHexDigit(pair[0]) && isHexDigit(pair[1]);
        const auto value = isPair ? parseNumber<std::uint8_t>(pair, 16) : std::nullopt;
        if (!value)
            return {};
        // Bytes past maxLength are dropped but still checked, so a bad pair behind the limit also
        // gives an empty result.
        if (bytes.size() < maxLength)
            bytes.push_back(*value);
        if (colon == std::string_view::npos)
            return bytes;
        text.remove_prefix(colon + 1);
    }
}

std::vector<Route> parseRouteTable(std::string_view text, std::endian byteOrder)
{
    std::vector<Route> routes;
    for (const std::string_view line : linesOf(text)) {
        const auto fields = fieldsOf(line);
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the heading row fails here.
        if (fields.size() < 8)
            continue;
        const auto destination = parseNumber<std::uint32_t>(fields[1], 16);
        const auto gateway = parseNumber<std::uint32_t>(fields[2], 16);
        const auto flags = parseNumber<unsigned>(fields[3], 16);
        const auto mask = parseNumber<std::uint32_t>(fields[7], 16);
        // A row with a field that is not hexadecimal is skipped alone. A heading such as
        // "Destination" ends up here too: parsing stops at "s" after "De", so parseNumber returns
        // nothing.
        if (!destination || !gateway || !flags || !mask)
            continue;
        routes.push_back(Route{std::string(fields[0]), dottedFromRouteField(*destination, byteOrder),
                               dottedFromRouteField(*gateway, byteOrder), dottedFromRouteField(*mask, byteOrder), *flags});
    }
    return routes;
}

// Table order decides among several gateway routes, and the destination plays no part. Flags of 3
// contain the gateway bit 2 and match; flags of 1 do not. Empty when no route matches.
std::string firstGatewayOf(const std::vector<Route>& routes, std::string_view interfaceName)
{
    for (const auto& route : routes) {
        if (route.interfaceName == interfaceName && (route.flags & kRouteGatewayFlag) != 0)
            return route.gateway;
    }
    return {};
}

std::optional<std::vector<AdapterInfo>> readAdapters(const AdapterSources& sources)
{
    std::vector<Link> links;
    std::error_code error;
    for (fs::directory_iterator it(sources.sysClassNet, error), end; !error && it != end; it.increment(error)) {
        // The entries are links to the device folders; plain files such as bonding_masters are no links.
        std::error_code entryError;
        if (!it->is_directory(entryError))
            continue;
        if (auto link = readLink(it->path()))
            links.push_back(std::move(*link));
    }
    // A scan that broke off counts as a failure, so the caller never gets a partial list as if it
    // were complete.
    if (error || links.empty())
        return std::nullopt;
    // Directory order is unspecified; sorting by index gives the caller a repeatable order.
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.index < b.index; });

    const auto ipv4 = firstIpv4ByInterface();
    // An unreadable table becomes an empty text and so no routes, which leaves each gateway empty.
    const auto routes = parseRouteTable(readText(sources.routeTable).value_or(std::string{}));

    std::vector<AdapterInfo> adapters;
    adapters.reserve(links.size());
    for (auto& link : links) {
        AdapterInfo& info = link.info;
        if (const auto found = ipv4.find(info.name); found != ipv4.end()) {
            info.ipAddress = found->second.address;
            info.ipMask = found->second.mask;
        }
        info.gateway = firstGatewayOf(routes, info.name);
        info.dhcpServer = dhcpServerOf(sources, info.name, link.index);
        // The move comes last because the lookups above still need info.name.
        adapters.push_back(std::move(info));
    }
    return adapters;
}

} // namespace platform
