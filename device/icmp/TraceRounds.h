#pragma once

#include "device/icmp/RoundTripHistory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <deque>
#include <vector>

// A trace repeated round after round, per hop as `mtr --report` shows it: every node that
// answered at that hop (an equal-cost hop answers from more than one), how many of its echoes
// were sent and lost, and the last, mean, best and worst round trip and their deviation.
class TraceRounds {
public:
    // The newest echoes a hop's graph keeps.
    static constexpr std::size_t kEchoesPerHop = 10000;

    struct Hop {
        std::vector<std::string> hosts; // as the rows show them, in the order first seen
        RoundTripHistory echoes{kEchoesPerHop};
    };

    // One round's echo to `hop` (1-based). A hop's record stays in place as more hops come, until
    // clear().: its round trip from the node `host` ("name [address]"
    // or the address), or nothing when it was lost.
    void add(int hop, std::optional<std::uint32_t> roundTripMs, const std::string& host);
    void clear() { hops_.clear(); }

    // The greatest hop any round reached.
    int hopCount() const { return static_cast<int>(hops_.size()); }
    // Nothing for a hop no round has reached.
    const Hop* hop(int hop) const;

    // The columns of a hop's row, in the order of kColumns.
    std::vector<std::string> rowTexts(int hop) const;

    static const std::vector<std::string>& columns();

private:
    // A hop stays where it is as later hops join: a graph holds on to its echoes.
    std::deque<Hop> hops_;
};

// What stands in a round-trip column of a hop without replies, and in its host column.
inline constexpr char kNoReplyText[] = "*";
inline constexpr char kNoHostText[] = "Host Unreachable";
// Between the hosts of one hop in its host column: no name or address holds a comma.
inline constexpr char kHostSeparator[] = ", ";

// The address in a host text: the bracketed one of "name [address]", else the whole text.
std::string hostTextAddress(const std::string& hostText);
