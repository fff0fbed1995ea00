/*
 * Checks the readers of the kernel's network counters, first on fixed texts and then on the
 * running machine. A text laid out like /proc/net/snmp goes through parseSnmpCounters, and the
 * StatsFrom functions pick the fields of each record out of the result. Two more functions count
 * the rows of socket tables and of net/dev by the look of each line. The last test fills the same
 * records from the live system, where success is told by a return code.
 */
#include "platform/net/NetStatistics.h"

#include <gtest/gtest.h>

namespace {

// As a kernel writes it, with the columns of newer kernels (OutTransmits, the ICMP rate limits)
// that the records have no place for.
constexpr char kSnmp[] =
    "Ip: Forwarding DefaultTTL InReceives InHdrErrors InAddrErrors ForwDatagrams InUnknownProtos InDiscards "
    "InDelivers OutRequests OutDiscards OutNoRoutes ReasmTimeout ReasmReqds ReasmOKs ReasmFails FragOKs FragFails "
    "FragCreates OutTransmits\n"
    "Ip: 2 64 9607 1 2 3 4 5 9600 9578 6 7 8 9 10 11 12 13 14 9578\n"
    "Icmp: InMsgs InErrors InCsumErrors InDestUnreachs InTimeExcds InParmProbs InSrcQuenchs InRedirects InEchos "
    "InEchoReps InTimestamps InTimestampReps InAddrMasks InAddrMaskReps OutMsgs OutErrors OutRateLimitGlobal "
    "OutRateLimitHost OutDestUnreachs OutTimeExcds OutParmProbs OutSrcQuenchs OutRedirects OutEchos OutEchoReps "
    "OutTimestamps OutTimestampReps OutAddrMasks OutAddrMaskReps\n"
    "Icmp: 66 1 99 18 2 3 4 5 24 23 6 7 8 9 65 10 98 97 17 11 12 13 14 25 26 15 16 17 18\n"
    "IcmpMsg: InType0 InType3 InType8 OutType0 OutType3 OutType8\n"
    "IcmpMsg: 24 18 24 24 17 24\n"
    "Tcp: RtoAlgorithm RtoMin RtoMax MaxConn ActiveOpens PassiveOpens AttemptFails EstabResets CurrEstab InSegs "
    "OutSegs RetransSegs InErrs OutRsts InCsumErrors\n"
    "Tcp: 1 200 120000 -1 309 242 54 29 3 4294967297 3886 0 5 84 99\n"
    "Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors InCsumErrors IgnoredMulti MemErrors\n"
    "Udp: 5608 17 2 5629 0 0 99 0 0\n"
    "UdpLite: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors InCsumErrors IgnoredMulti "
    "MemErrors\n"
    "UdpLite: 1 1 1 1 0 0 0 0 0\n";

} // namespace

// A names line and a values line with the same tag are paired column by column, so the place of a
// column must not matter. The numbers give a slip away: InCsumErrors holds 99 and the two ICMP
// rate limits 98 and 97, so a reader that counted positions would show one of these in a field.
TEST(NetStatistics, CountersAreReadByColumnName)
{
    const auto counters = platform::parseSnmpCounters(kSnmp);

    const auto ip = platform::ipStatsFrom(counters);
    EXPECT_EQ(ip.dwForwarding, 2u);
    EXPECT_EQ(ip.dwDefaultTTL, 64u);
    EXPECT_EQ(ip.dwInReceives, 9607u);
    EXPECT_EQ(ip.dwInDelivers, 9600u);
    EXPECT_EQ(ip.dwOutRequests, 9578u);
    // In the text OutRequests (9578) is followed directly by OutDiscards (6), so a reader going by
    // position would put 6 here. A field without a column stays 0.
    EXPECT_EQ(ip.dwRoutingDiscards, 0u) << "the kernel has no such counter";
    EXPECT_EQ(ip.dwOutDiscards, 6u);
    EXPECT_EQ(ip.dwReasmOks, 10u);
    EXPECT_EQ(ip.dwFragCreates, 14u);
    EXPECT_EQ(ip.dwNumIf, 0u) << "not a counter of /proc/net/snmp";

    const auto icmp = platform::icmpStatsFrom(counters);
    EXPECT_EQ(icmp.stats_in.dwMsgs, 66u);
    EXPECT_EQ(icmp.stats_in.dwErrors, 1u) << "InErrors, not InCsumErrors";
    EXPECT_EQ(icmp.stats_in.dwDestUnreachs, 18u);
    EXPECT_EQ(icmp.stats_in.dwEchos, 24u);
    EXPECT_EQ(icmp.stats_in.dwEchoReps, 23u);
    EXPECT_EQ(icmp.stats_in.dwAddrMaskReps, 9u);
    EXPECT_EQ(icmp.stats_out.dwMsgs, 65u);
    EXPECT_EQ(icmp.stats_out.dwErrors, 10u) << "OutErrors, not a rate limit";
    EXPECT_EQ(icmp.stats_out.dwDestUnreachs, 17u);
    EXPECT_EQ(icmp.stats_out.dwEchos, 25u);
    EXPECT_EQ(icmp.stats_out.dwAddrMaskReps, 18u);

    const auto tcp = platform::tcpStatsFrom(counters);
    EXPECT_EQ(tcp.dwRtoAlgorithm, 1u);
    // The text holds a signed number and the field is unsigned with 32 bits, so -1 arrives as 2^32
    // - 1.
    EXPECT_EQ(tcp.dwMaxConn, 4294967295u) << "-1, a dynamic limit";
    EXPECT_EQ(tcp.dwCurrEstab, 3u);
    // The count is 2^32 + 1 and wraps to 1; clamping it would give 4294967295 instead.
    EXPECT_EQ(tcp.dwInSegs, 1u) << "the low 32 bits of 4294967297";
    EXPECT_EQ(tcp.dwInErrs, 5u);
    EXPECT_EQ(tcp.dwOutRsts, 84u);

    const auto udp = platform::udpStatsFrom(counters);
    // Both tags begin with Udp and have the same column names. Matching a tag only by its start
    // would let the later UdpLite line replace 5608 by 1.
    EXPECT_EQ(udp.dwInDatagrams, 5608u) << "Udp, not UdpLite";
    EXPECT_EQ(udp.dwInErrors, 2u);
    EXPECT_EQ(udp.dwOutDatagrams, 5629u);
}

// Whatever cannot be read leaves its field at 0, and the rest of the line still counts: "x7 64"
// gives 0 for the first column and 64 for the second, and a short values line fills only the
// columns it reaches. The 64-bit case gives 4294967295 whether the value is wrapped or clamped;
// only InSegs in the test above tells the two apart.
TEST(NetStatistics, OddTextGivesWhatCanBeRead)
{
    struct Case {
        const char* name;
        const char* text;
        std::uint32_t inReceives;
        std::uint32_t defaultTtl;
    };
    const Case cases[] = {
        {"columns in another order", "Ip: DefaultTTL InReceives\nIp: 63 5\n", 5, 63},
        {"a names line without values", "Ip: Forwarding InReceives\n", 0, 0},
        {"fewer values than names", "Ip: InReceives DefaultTTL\nIp: 7\n", 7, 0},
        {"a value that is no number", "Ip: InReceives DefaultTTL\nIp: x7 64\n", 0, 64},
        {"no line feed at the end, CR LF lines", "Ip: InReceives\r\nIp: 12", 12, 0},
        {"a value of 64 bits", "Ip: InReceives\nIp: 18446744073709551615\n", 4294967295u, 0},
        {"nothing", "", 0, 0},
    };
    for (const auto& c : cases) {
        const auto ip = platform::ipStatsFrom(platform::parseSnmpCounters(c.text));
        EXPECT_EQ(ip.dwInReceives, c.inReceives) << c.name;
        EXPECT_EQ(ip.dwDefaultTTL, c.defaultTtl) << c.name;
    }
}

// A socket row is known by the decimal slot number before its colon, so the heading, "x:", "-1:"
// and a bare colon count as nothing. The state plays no part: the rows with st 0A and 06 both
// count. In net/dev an interface is a name before a colon, while the two heading lines have bars
// but no colon.
TEST(NetStatistics, SocketAndInterfaceCounts)
{
    struct Case {
        const char* name;
        std::uint32_t (*count)(std::string_view);
        const char* text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"tcp, two sockets", platform::countSocketRows,
         "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
         "   0: 00000000:07E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 181 1\n"
         "   1: 0100007F:84CF 0100007F:EE27 06 00000000:00000000 03:000001BA 00000000     0        0 0 3\n",
         2},
        {"udp, heading only", platform::countSocketRows,
         "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref\n", 0},
        {"slot numbers past 9 and no final line feed", platform::countSocketRows,
         "  sl  local_address\n  10: 00000000:0035\n 123: 00000000:0044", 2},
        {"lines that are not sockets", platform::countSocketRows, "x: 1\n-1: 2\n:\n\n", 0},
        {"net/dev", platform::countNetDevInterfaces,
         "Inter-|   Receive                                                |  Transmit\n"
         " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop\n"
         "    lo: 1556904    7933    0    0    0     0          0         0  1556904    7933    0    0\n"
         "  eth0:       0       0    0    0    0     0          0         0        0       0    0    0\n",
         2},
        {"net/dev, heading only", platform::countNetDevInterfaces, "Inter-|   Receive\n face |bytes\n", 0},
        {"nothing", platform::countNetDevInterfaces, "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.count(c.text), c.expected) << c.name;
}

// This machine's own counters: the reads work and agree with what they are made of.
TEST(NetStatistics, ReadsThisNamespace)
{
    platform::MibIpStats ip{};
    platform::MibTcpStats tcp{};
    platform::MibUdpStats udp{};
    platform::MibIcmp icmp{};
    // ASSERT ends the test at a failed read, because the checks below would otherwise judge
    // records that may still be zero.
    ASSERT_EQ(platform::GetIpStatistics(ip), platform::kNoError);
    ASSERT_EQ(platform::GetTcpStatistics(tcp), platform::kNoError);
    ASSERT_EQ(platform::GetUdpStatistics(udp), platform::kNoError);
    ASSERT_EQ(platform::GetIcmpStatistics(icmp), platform::kNoError);
    EXPECT_TRUE(ip.dwForwarding == 1 || ip.dwForwarding == 2) << ip.dwForwarding;
    // ipStatsFrom leaves this field 0, so a count here shows that GetIpStatistics adds it from
    // somewhere other than the snmp counters.
    EXPECT_GE(ip.dwNumIf, 1u) << "at least loopback";
    EXPECT_GE(ip.dwNumAddr, 1u) << "at least 127.0.0.1";
    EXPECT_EQ(tcp.dwRtoAlgorithm, 1u);
}
