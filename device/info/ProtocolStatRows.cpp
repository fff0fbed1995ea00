/*
 * Turns protocol statistics records into rows of description and value by walking tables that pair
 * a label with a pointer to a counter member. readProtocolRows fetches one protocol's record into
 * the caller's storage, then passes it to that protocol's row function, which formats whatever the
 * record holds by then. Row order is table order. The TCP rows get their first value replaced, and
 * the ICMP rows are two tables joined around a separator.
 */
#include "device/info/ProtocolStatRows.h"

using platform::MibIcmpStats;
using platform::MibIpStats;
using platform::MibTcpStats;
using platform::MibUdpStats;

namespace {

// Tying the label to a member of Record lets one loop serve all the record types, and the compiler
// rejects a counter taken from an unrelated record.
template <typename Record>
struct CounterRow {
    const char* description;
    // Selects a field but holds no value; appendRows applies it to a record to read the number.
    std::uint32_t Record::*counter;
};

// Adding an entry is enough to show another counter, since the table's length is deduced from its
// type.
const CounterRow<MibIpStats> kIpRows[] = {
    {"IP forwarding", &MibIpStats::dwForwarding},
    {"default time-to-live", &MibIpStats::dwDefaultTTL},
    {"datagrams received", &MibIpStats::dwInReceives},
    {"received header errors", &MibIpStats::dwInHdrErrors},
    {"received address errors", &MibIpStats::dwInAddrErrors},
    {"datagrams forwarded", &MibIpStats::dwForwDatagrams},
    {"datagrams with unknown protocol", &MibIpStats::dwInUnknownProtos},
    {"received datagrams discarded", &MibIpStats::dwInDiscards},
    {"received datagrams delivered", &MibIpStats::dwInDelivers},
    {"sent datagrams", &MibIpStats::dwOutRequests},
    {"routing discards", &MibIpStats::dwRoutingDiscards},
    {"sent datagrams discarded", &MibIpStats::dwOutDiscards},
    {"no route", &MibIpStats::dwOutNoRoutes},
    {"datagrams all frags didn't arrive", &MibIpStats::dwReasmTimeout},
    {"datagrams requiring reassembly", &MibIpStats::dwReasmReqds},
    {"successful reassemblies", &MibIpStats::dwReasmOks},
    {"failed reassemblies", &MibIpStats::dwReasmFails},
    {"successful fragmentations", &MibIpStats::dwFragOks},
    {"failed fragmentations", &MibIpStats::dwFragFails},
    {"datagrams fragmented", &MibIpStats::dwFragCreates},
    {"number of interfaces", &MibIpStats::dwNumIf},
    {"number of IP address", &MibIpStats::dwNumAddr},
    {"number of routes in rtable", &MibIpStats::dwNumRoutes},
};

// The first row shows the algorithm's name instead of its number. Two descriptions end in a blank.
const CounterRow<MibTcpStats> kTcpRows[] = {
    {"time-out algorithm ", &MibTcpStats::dwRtoAlgorithm},
    {"minimum time-out", &MibTcpStats::dwRtoMin},
    {"maximum time-out", &MibTcpStats::dwRtoMax},
    {"maximum connections", &MibTcpStats::dwMaxConn},
    {"active opens", &MibTcpStats::dwActiveOpens},
    {"passive opens", &MibTcpStats::dwPassiveOpens},
    {"failed attempts", &MibTcpStats::dwAttemptFails},
    {"established connections reset", &MibTcpStats::dwEstabResets},
    {"established connections", &MibTcpStats::dwCurrEstab},
    {"segments received", &MibTcpStats::dwInSegs},
    {"segment sent", &MibTcpStats::dwOutSegs},
    {"segments retransmitted", &MibTcpStats::dwRetransSegs},
    {"incoming errors", &MibTcpStats::dwInErrs},
    {"outgoing resets", &MibTcpStats::dwOutRsts},
    {"cumulative connections ", &MibTcpStats::dwNumConns},
};

const CounterRow<MibUdpStats> kUdpRows[] = {
    {"received datagrams", &MibUdpStats::dwInDatagrams},
    {"datagrams for which no port", &MibUdpStats::dwNoPorts},
    {"errors on received datagrams", &MibUdpStats::dwInErrors},
    {"sent datagrams", &MibUdpStats::dwOutDatagrams},
    {"number of entries in UDP listener table", &MibUdpStats::dwNumAddrs},
};

// Shares its record type with kIcmpOutRows, so the compiler cannot tell the directions apart: the
// caller has to pair this table with stats_in.
const CounterRow<MibIcmpStats> kIcmpInRows[] = {
    {"number of messages in", &MibIcmpStats::dwMsgs},
    {"number of errors in", &MibIcmpStats::dwErrors},
    {"destination unreachable messages in", &MibIcmpStats::dwDestUnreachs},
    {"time-to-live exceeded messages in", &MibIcmpStats::dwTimeExcds},
    {"parameter problem messages in", &MibIcmpStats::dwParmProbs},
    {"source quench messages in", &MibIcmpStats::dwSrcQuenchs},
    {"redirection messages in", &MibIcmpStats::dwRedirects},
    {"echo requests in", &MibIcmpStats::dwEchos},
    {"echo replies in", &MibIcmpStats::dwEchoReps},
    {"time-stamp requests in", &MibIcmpStats::dwTimestamps},
    {"time-stamp replies in", &MibIcmpStats::dwTimestampReps},
    {"address mask requests in", &MibIcmpStats::dwAddrMasks},
    {"address mask replies in", &MibIcmpStats::dwAddrMaskReps},
};

// Lists the same 13 counters in the same order as kIcmpInRows, so a row below the separator
// matches the one at the same place above it. It has to be paired with stats_out.
const CounterRow<MibIcmpStats> kIcmpOutRows[] = {
    {"number of messages out", &MibIcmpStats::dwMsgs},
    {"number of errors out", &MibIcmpStats::dwErrors},
    {"destination unreachable messages out", &MibIcmpStats::dwDestUnreachs},
    {"time-to-live exceeded messages out", &MibIcmpStats::dwTimeExcds},
    {"parameter problem messages out", &MibIcmpStats::dwParmProbs},
    {"source quench messages out", &MibIcmpStats::dwSrcQuenchs},
    {"redirection messages out", &MibIcmpStats::dwRedirects},
    {"echo requests out", &MibIcmpStats::dwEchos},
    {"echo replies out", &MibIcmpStats::dwEchoReps},
    {"time-stamp requests out", &MibIcmpStats::dwTimestamps},
    {"time-stamp replies out", &MibIcmpStats::dwTimestampReps},
    {"address mask requests out", &MibIcmpStats::dwAddrMasks},
    {"address mask replies out", &MibIcmpStats::dwAddrMaskReps},
};

constexpr char kIcmpSeparator[] = "---- out ------";

// Appends instead of replacing, so that icmpRows can put two tables into one list. Taking the
// table by array reference keeps its length N, and no end marker is needed.
template <typename Record, std::size_t N>
void appendRows(std::vector<StatRow>& rows, const CounterRow<Record> (&table)[N], const Record& stats)
{
    // The counters are unsigned, so 4294967295 is shown as that number and not as -1.
    for (const auto& row : table)
        rows.push_back({row.description, std::to_string(stats.*row.counter)}); // "%u"
}

template <typename Record, std::size_t N>
std::vector<StatRow> rowsOf(const CounterRow<Record> (&table)[N], const Record& stats)
{
    std::vector<StatRow> rows;
    appendRows(rows, table, stats);
    return rows;
}

} // namespace

// The numbers are those of the MIB-II object tcpRtoAlgorithm. Any other number, including the 0 of
// a record not yet read, leaves the first TCP row with a description and no value.
std::string rtoAlgorithmText(std::uint32_t algorithm)
{
    switch (algorithm) {
    case 1:
        return "Other";
    case 2:
        return "Constant Time-out";
    case 3:
        return "MIL-STD-1778 Appendix B";
    case 4:
        return "Van Jacobson's Algorithm";
    default:
        return "";
    }
}

std::vector<StatRow> ipRows(const MibIpStats& stats)
{
    return rowsOf(kIpRows, stats);
}

std::vector<StatRow> tcpRows(const MibTcpStats& stats)
{
    auto rows = rowsOf(kTcpRows, stats);
    // rowsOf has already written the number here, and the name overwrites it: for 4, "4" becomes
    // "Van Jacobson's Algorithm". This relies on dwRtoAlgorithm staying the first entry of
    // kTcpRows.
    rows.front().value = rtoAlgorithmText(stats.dwRtoAlgorithm);
    return rows;
}

std::vector<StatRow> udpRows(const MibUdpStats& stats)
{
    return rowsOf(kUdpRows, stats);
}

std::vector<StatRow> icmpRows(const platform::MibIcmp& stats)
{
    auto rows = rowsOf(kIcmpInRows, stats.stats_in);
    // The separator is a row like the others but with an empty value. It lands at index 13, after
    // the 13 incoming rows, and makes 27 rows in all.
    rows.push_back({kIcmpSeparator, ""});
    appendRows(rows, kIcmpOutRows, stats.stats_out);
    return rows;
}

std::vector<StatRow> readProtocolRows(ShownProtocol protocol, ProtocolStatRecords& records)
{
    // In each case the fetch has to come before the rows, because both use the same record. The
    // result code does not affect the rows; it is only stored in lastResult, which the next fetch
    // overwrites.
    switch (protocol) {
    case ShownProtocol::Ip:
        records.lastResult = platform::GetIpStatistics(records.ip);
        return ipRows(records.ip);
    case ShownProtocol::Tcp:
        records.lastResult = platform::GetTcpStatistics(records.tcp);
        return tcpRows(records.tcp);
    case ShownProtocol::Udp:
        records.lastResult = platform::GetUdpStatistics(records.udp);
        return udpRows(records.udp);
    case ShownProtocol::Icmp:
        records.lastResult = platform::GetIcmpStatistics(records.icmp);
        return icmpRows(records.icmp);
    // None touches neither the records nor lastResult. Without a default label, a compiler that
    // checks enum switches can point out a protocol added without a case.
    case ShownProtocol::None:
        break;
    }
    return {};
}
