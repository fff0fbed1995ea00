#pragma once

#include "platform/net/NetStatistics.h"

#include <cstdint>
#include <string>
#include <vector>

// The rows of the Protocol Statistic list: one table per protocol, a description and a value
// text per counter, in the order of the protocol's statistics record.

enum class ShownProtocol { None = 0, Ip = 1, Tcp = 2, Udp = 3, Icmp = 4 };

struct StatRow {
    std::string description;
    std::string value;

    bool operator==(const StatRow&) const = default;
};

// The TCP retransmission time-out algorithm by its number; empty for a number without a name.
std::string rtoAlgorithmText(std::uint32_t algorithm);

std::vector<StatRow> ipRows(const platform::MibIpStats& stats);
std::vector<StatRow> tcpRows(const platform::MibTcpStats& stats);
std::vector<StatRow> udpRows(const platform::MibUdpStats& stats);
std::vector<StatRow> icmpRows(const platform::MibIcmp& stats);

// The records a Protocol Statistic window holds for its life. A read that fails leaves its
// record as it was, so the rows show the last successful read (all 0 before the first).
struct ProtocolStatRecords {
    std::uint32_t lastResult = platform::kNoError; // kept, not looked at
    platform::MibIpStats ip{};
    platform::MibTcpStats tcp{};
    platform::MibUdpStats udp{};
    platform::MibIcmp icmp{};
};

// Reads the protocol's counters afresh into `records` and gives its rows; no rows for None.
std::vector<StatRow> readProtocolRows(ShownProtocol protocol, ProtocolStatRecords& records);
