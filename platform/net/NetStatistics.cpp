/*
 * Fills IP, TCP, UDP and ICMP counter records from the text the kernel publishes under /proc/net.
 * parseSnmpCounters turns /proc/net/snmp into a map by protocol and heading, and recordFrom copies
 * the headings listed in a column table into the matching record fields. Row counters supply the
 * totals that file lacks, such as interfaces and sockets. The Get functions gather their sources
 * before they touch the caller's record, so on kErrorNotSupported it keeps its old contents.
 */
#include "platform/net/NetStatistics.h"

#include "platform/net/Adapters.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <ifaddrs.h>
#include <sys/socket.h>

namespace platform {

namespace {

// Pairs a kernel heading with a field through a member pointer, so that one loop in recordFrom
// serves every record type.
template <typename Record>
struct Column {
    const char* name; // as /proc/net/snmp heads it
    std::uint32_t Record::*field;
};

// RoutingDiscards is not counted by the kernel, so it has no column and stays 0.
const Column<MibIpStats> kIpColumns[] = {
    {"Forwarding", &MibIpStats::dwForwarding},       {"DefaultTTL", &MibIpStats::dwDefaultTTL},
    {"InReceives", &MibIpStats::dwInReceives},       {"InHdrErrors", &MibIpStats::dwInHdrErrors},
    {"InAddrErrors", &MibIpStats::dwInAddrErrors},   {"ForwDatagrams", &MibIpStats::dwForwDatagrams},
    {"InUnknownProtos", &MibIpStats::dwInUnknownProtos}, {"InDiscards", &MibIpStats::dwInDiscards},
    {"InDelivers", &MibIpStats::dwInDelivers},       {"OutRequests", &MibIpStats::dwOutRequests},
    {"OutDiscards", &MibIpStats::dwOutDiscards},     {"OutNoRoutes", &MibIpStats::dwOutNoRoutes},
    {"ReasmTimeout", &MibIpStats::dwReasmTimeout},   {"ReasmReqds", &MibIpStats::dwReasmReqds},
    {"ReasmOKs", &MibIpStats::dwReasmOks},           {"ReasmFails", &MibIpStats::dwReasmFails},
    {"FragOKs", &MibIpStats::dwFragOks},             {"FragFails", &MibIpStats::dwFragFails},
    {"FragCreates", &MibIpStats::dwFragCreates},
};

// dwNumConns has no column here; GetTcpStatistics fills it from the socket list.
const Column<MibTcpStats> kTcpColumns[] = {
    {"RtoAlgorithm", &MibTcpStats::dwRtoAlgorithm}, {"RtoMin", &MibTcpStats::dwRtoMin},
    {"RtoMax", &MibTcpStats::dwRtoMax},             {"MaxConn", &MibTcpStats::dwMaxConn},
    {"ActiveOpens", &MibTcpStats::dwActiveOpens},   {"PassiveOpens", &MibTcpStats::dwPassiveOpens},
    {"AttemptFails", &MibTcpStats::dwAttemptFails}, {"EstabResets", &MibTcpStats::dwEstabResets},
    {"CurrEstab", &MibTcpStats::dwCurrEstab},       {"InSegs", &MibTcpStats::dwInSegs},
    {"OutSegs", &MibTcpStats::dwOutSegs},           {"RetransSegs", &MibTcpStats::dwRetransSegs},
    {"InErrs", &MibTcpStats::dwInErrs},             {"OutRsts", &MibTcpStats::dwOutRsts},
};

// dwNumAddrs likewise comes from the socket list, in GetUdpStatistics.
const Column<MibUdpStats> kUdpColumns[] = {
    {"InDatagrams", &MibUdpStats::dwInDatagrams},
    {"NoPorts", &MibUdpStats::dwNoPorts},
    {"InErrors", &MibUdpStats::dwInErrors},
    {"OutDatagrams", &MibUdpStats::dwOutDatagrams},
};

// Each half is read with its direction's prefix ("In", "Out"); the checksum-error and rate-limit
// columns have no counter in the record and are passed over.
const Column<MibIcmpStats> kIcmpColumns[] = {
    {"Msgs", &MibIcmpStats::dwMsgs},
    {"Errors", &MibIcmpStats::dwErrors},
    {"DestUnreachs", &MibIcmpStats::dwDestUnreachs},
    {"TimeExcds", &MibIcmpStats::dwTimeExcds},
    {"ParmProbs", &MibIcmpStats::dwParmProbs},
    {"SrcQuenchs", &MibIcmpStats::dwSrcQuenchs},
    {"Redirects", &MibIcmpStats::dwRedirects},
    {"Echos", &MibIcmpStats::dwEchos},
    {"EchoReps", &MibIcmpStats::dwEchoReps},
    {"Timestamps", &MibIcmpStats::dwTimestamps},
    {"TimestampReps", &MibIcmpStats::dwTimestampReps},
    {"AddrMasks", &MibIcmpStats::dwAddrMasks},
    {"AddrMaskReps", &MibIcmpStats::dwAddrMaskReps},
};

// Starts from an all-zero record, so a protocol or heading the kernel does not list leaves its
// field at 0. The prefix is put before each column name: "In" and "Echos" look up "InEchos".
template <typename Record, std::size_t N>
Record recordFrom(const SnmpCounters& counters, std::string_view protocol, const Column<Record> (&columns)[N],
                  std::string_view prefix = {})
{
    Record record{};
    const auto found = counters.find(protocol);
    if (found == counters.end())
        return record;
    for (const auto& column : columns) {
        const auto value = found->second.find(std::string(prefix) + column.name);
        if (value != found->second.end())
            record.*column.field = value->second;
    }
    return record;
}

// The results are views into the given line, so its text must outlive them; runs of blanks yield
// no empty words.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < line.size()) {
        const auto start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos)
            break;
        auto end = line.find_first_of(" \t\r", start);
        if (end == std::string_view::npos)
            end = line.size();
        result.push_back(line.substr(start, end - start));
        at = end;
    }
    return result;
}

// A final newline adds no empty line, but blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b". These too are views into the caller's text.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto end = text.find('\n');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// Empty text is refused, so a lone "-" is no number for lowBitsOf.
bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A decimal number, perhaps negative, kept modulo 2^32 as a 32-bit record would hold it.
std::optional<std::uint32_t> lowBitsOf(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    if (!allDigits(text))
        return std::nullopt;
    // Unsigned arithmetic wraps by definition, which gives the modulo without an overflow check:
    // 4294967301 becomes 5, and -1 becomes 4294967295.
    std::uint32_t value = 0;
    for (const char c : text)
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
    return negative ? 0u - value : value;
}

std::optional<std::string> readWhole(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // An empty file sets a fail flag on this output stream only, which is not tested, so it comes
    // back as an empty string and not as a failure.
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

std::optional<SnmpCounters> readSnmpCounters()
{
    const auto text = readWhole("/proc/net/snmp");
    if (!text)
        return std::nullopt;
    auto counters = parseSnmpCounters(*text);
    // Text without one complete pair of lines counts as unreadable; otherwise callers would report
    // a record full of zeros as a success.
    if (counters.empty())
        return std::nullopt;
    return counters;
}

// Nothing means the file could not be read, as distinct from 0 for a file without matching rows.
std::optional<std::uint32_t> countRowsOf(const char* path, std::uint32_t (*count)(std::string_view))
{
    const auto text = readWhole(path);
    if (!text)
        return std::nullopt;
    return count(*text);
}

// Gives parseRouteTable the signature that countRowsOf takes.
std::uint32_t countRoutes(std::string_view text)
{
    return static_cast<std::uint32_t>(parseRouteTable(text).size());
}

std::optional<std::uint32_t> countIPv4Addresses()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::uint32_t count = 0;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An entry may have no address at all, hence the null test. Entries are per address, so an
        // interface with two IPv4 addresses counts twice.
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET)
            ++count;
    }
    freeifaddrs(list);
    return count;
}

// A TCP or UDP record: the counters, and the number of sockets in the protocol's socket list.
template <typename Record>
std::uint32_t readWithSocketCount(Record& record, Record (*from)(const SnmpCounters&), const char* socketList,
                                  std::uint32_t Record::*socketCount)
{
    const auto counters = readSnmpCounters();
    const auto sockets = countRowsOf(socketList, countSocketRows);
    if (!counters || !sockets)
        return kErrorNotSupported;
    record = from(*counters);
    // Must follow the assignment above, which replaces the whole record and would set the count
    // back to 0.
    record.*socketCount = *sockets;
    return kNoError;
}

} // namespace

// The first line seen for a protocol gives its headings and the second its values. Headings wait
// as views into the text and are copied into strings for the result, which may therefore outlive
// the text.
SnmpCounters parseSnmpCounters(std::string_view text)
{
    SnmpCounters counters;
    // A protocol's names line is followed by its values line; both start with "Name:".
    std::map<std::string, std::vector<std::string_view>, std::less<>> pendingNames;
    for (const std::string_view line : lines(text)) {
        const auto fields = words(line);
        // Skips blank lines, lines without a leading "Name:" and a bare colon.
        if (fields.empty() || fields.front().size() < 2 || fields.front().back() != ':')
            continue;
        const std::string protocol(fields.front().substr(0, fields.front().size() - 1));
        const auto names = pendingNames.find(protocol);
        if (names == pendingNames.end()) {
            pendingNames.emplace(protocol, std::vector<std::string_view>(fields.begin() + 1, fields.end()));
            continue;
        }
        ProtocolCounters& values = counters[protocol];
        // Field 0 is the protocol name, which the stored headings lack, so value i belongs to
        // heading i - 1. "Udp: InDatagrams NoPorts" followed by "Udp: 7 2" gives InDatagrams 7 and
        // NoPorts 2. Surplus fields on either line are dropped, and a value that is no number
        // leaves its heading out.
        for (std::size_t i = 1; i < fields.size() && i - 1 < names->second.size(); ++i) {
            if (const auto value = lowBitsOf(fields[i]))
                values[std::string(names->second[i - 1])] = *value;
        }
        // Forgotten once used, so that a further line of the same protocol is taken as headings
        // again.
        pendingNames.erase(names);
    }
    return counters;
}

MibIpStats ipStatsFrom(const SnmpCounters& counters)
{
    return recordFrom(counters, "Ip", kIpColumns);
}

MibTcpStats tcpStatsFrom(const SnmpCounters& counters)
{
    return recordFrom(counters, "Tcp", kTcpColumns);
}

MibUdpStats udpStatsFrom(const SnmpCounters& counters)
{
    return recordFrom(counters, "Udp", kUdpColumns);
}

MibIcmp icmpStatsFrom(const SnmpCounters& counters)
{
    // Both halves come from the one "Icmp" entry and the same table; only the prefix differs.
    return MibIcmp{recordFrom(counters, "Icmp", kIcmpColumns, "In"), recordFrom(counters, "Icmp", kIcmpColumns, "Out")};
}

std::uint32_t countSocketRows(std::string_view text)
{
    std::uint32_t count = 0;
    for (const std::string_view line : lines(text)) {
        const auto fields = words(line);
        if (fields.empty())
            continue;
        const std::string_view slot = fields.front();
        // A socket row starts with its slot number, as in "12:". The heading line starts with a
        // plain word and is not counted.
        if (slot.back() == ':' && allDigits(slot.substr(0, slot.size() - 1)))
            ++count;
    }
    return count;
}

// Looks only at what stands before the first colon, so a row counts whether or not a blank
// separates the name from its first number.
std::uint32_t countNetDevInterfaces(std::string_view text)
{
    std::uint32_t count = 0;
    for (const std::string_view line : lines(text)) {
        const auto colon = line.find(':');
        // The two heading lines hold "|" and no colon; a name never holds "|".
        if (colon != std::string_view::npos && line.substr(0, colon).find('|') == std::string_view::npos &&
            !words(line.substr(0, colon)).empty())
            ++count;
    }
    return count;
}

std::uint32_t GetIpStatistics(MibIpStats& record)
{
    const auto counters = readSnmpCounters();
    const auto interfaces = countRowsOf("/proc/net/dev", countNetDevInterfaces);
    const auto routes = countRowsOf("/proc/net/route", countRoutes);
    const auto addresses = countIPv4Addresses();
    // All four sources are required, since a count left at 0 could not be told from a real one.
    if (!counters || !interfaces || !routes || !addresses)
        return kErrorNotSupported;
    record = ipStatsFrom(*counters);
    // The three totals are set after the record is replaced, because ipStatsFrom leaves them at 0.
    record.dwNumIf = *interfaces;
    record.dwNumAddr = *addresses;
    record.dwNumRoutes = *routes;
    return kNoError;
}

std::uint32_t GetTcpStatistics(MibTcpStats& record)
{
    // This list holds IPv4 sockets, listening ones included; the kernel keeps IPv6 sockets in a
    // separate file.
    return readWithSocketCount(record, tcpStatsFrom, "/proc/net/tcp", &MibTcpStats::dwNumConns);
}

std::uint32_t GetUdpStatistics(MibUdpStats& record)
{
    return readWithSocketCount(record, udpStatsFrom, "/proc/net/udp", &MibUdpStats::dwNumAddrs);
}

std::uint32_t GetIcmpStatistics(MibIcmp& record)
{
    const auto counters = readSnmpCounters();
    if (!counters)
        return kErrorNotSupported;
    record = icmpStatsFrom(*counters);
    return kNoError;
}

} // namespace platform
