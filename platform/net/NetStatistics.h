#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// The handheld's statistics records, field for field: unsigned 32-bit counters in the order the
// statistics calls filled them. A counter the kernel keeps wider is held as its low 32 bits.

struct MibIpStats {
    std::uint32_t dwForwarding, dwDefaultTTL, dwInReceives, dwInHdrErrors, dwInAddrErrors, dwForwDatagrams,
        dwInUnknownProtos, dwInDiscards, dwInDelivers, dwOutRequests, dwRoutingDiscards, dwOutDiscards,
        dwOutNoRoutes, dwReasmTimeout, dwReasmReqds, dwReasmOks, dwReasmFails, dwFragOks, dwFragFails,
        dwFragCreates, dwNumIf, dwNumAddr, dwNumRoutes;
};

struct MibTcpStats {
    std::uint32_t dwRtoAlgorithm, dwRtoMin, dwRtoMax, dwMaxConn, dwActiveOpens, dwPassiveOpens, dwAttemptFails,
        dwEstabResets, dwCurrEstab, dwInSegs, dwOutSegs, dwRetransSegs, dwInErrs, dwOutRsts, dwNumConns;
};

struct MibUdpStats {
    std::uint32_t dwInDatagrams, dwNoPorts, dwInErrors, dwOutDatagrams, dwNumAddrs;
};

struct MibIcmpStats {
    std::uint32_t dwMsgs, dwErrors, dwDestUnreachs, dwTimeExcds, dwParmProbs, dwSrcQuenchs, dwRedirects, dwEchos,
        dwEchoReps, dwTimestamps, dwTimestampReps, dwAddrMasks, dwAddrMaskReps;
};

struct MibIcmp {
    MibIcmpStats stats_in;
    MibIcmpStats stats_out;
};

inline constexpr std::uint32_t kNoError = 0;
inline constexpr std::uint32_t kErrorNotSupported = 50; // ERROR_NOT_SUPPORTED

// The counters of this network namespace, read afresh from /proc and the interface list. Each
// fills its record and returns kNoError, or returns kErrorNotSupported and leaves the record as it
// was when something could not be read.
std::uint32_t GetIpStatistics(MibIpStats& record);
std::uint32_t GetTcpStatistics(MibTcpStats& record);
std::uint32_t GetUdpStatistics(MibUdpStats& record);
std::uint32_t GetIcmpStatistics(MibIcmp& record);

// --- The pieces, each callable on its own text ---

// /proc/net/snmp: each protocol's line of column names followed by its line of values, read by
// name. Values are the low 32 bits of what the kernel prints, so -1 reads as 4294967295.
using ProtocolCounters = std::map<std::string, std::uint32_t, std::less<>>; // column name -> value
using SnmpCounters = std::map<std::string, ProtocolCounters, std::less<>>;  // "Ip" -> its columns
SnmpCounters parseSnmpCounters(std::string_view text);

// The records from the counters of /proc/net/snmp; a column the kernel does not have reads 0.
// The counts that do not come from there (interfaces, addresses, routes, sockets) are left 0.
MibIpStats ipStatsFrom(const SnmpCounters& counters);
MibTcpStats tcpStatsFrom(const SnmpCounters& counters);
MibUdpStats udpStatsFrom(const SnmpCounters& counters);
MibIcmp icmpStatsFrom(const SnmpCounters& counters);

// The number of sockets listed in /proc/net/tcp or /proc/net/udp (one "N:" row each).
std::uint32_t countSocketRows(std::string_view text);
// The number of interfaces listed in /proc/net/dev (one "name:" row each).
std::uint32_t countNetDevInterfaces(std::string_view text);

} // namespace platform
