#pragma once

#include "device/icmp/RoundTripStatistics.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The echoes a graph draws: the newest `capacity` of them, in order, each its round trip or lost,
// with the figures of every echo taken since the last clear(). A run that goes on until Stop
// wraps around, forgetting its oldest echoes, so it holds the same memory at any length while its
// figures still cover the whole run.
class RoundTripHistory {
public:
    static constexpr std::size_t kDefaultCapacity = 100000;

    explicit RoundTripHistory(std::size_t capacity = kDefaultCapacity);

    void addReply(std::uint32_t roundTripMs);
    void addLoss();
    void clear();

    const RoundTripStatistics& statistics() const { return statistics_; }
    // Echoes held, at most the capacity.
    std::size_t size() const { return count_; }
    std::size_t capacity() const { return samples_.size(); }
    // The number of the first echo held (0-based among every echo taken): greater than 0 once
    // the history has wrapped.
    std::uint64_t firstNumber() const { return statistics_.sent() - count_; }
    // Echo `i` of those held, oldest first; nothing for a lost one.
    std::optional<std::uint32_t> at(std::size_t i) const;

private:
    static constexpr std::uint32_t kLost = UINT32_MAX;

    void add(std::uint32_t sample);

    std::vector<std::uint32_t> samples_;
    std::size_t next_ = 0;  // where the next echo goes
    std::size_t count_ = 0;
    RoundTripStatistics statistics_;
};

// What a Ping row (its own, or one read from a file) says of its echo: the round trip of the RTT
// column, or nothing when the Byte column is not an echoed size ("down", or empty when memory ran
// out).
std::optional<std::uint32_t> pingRowRoundTrip(const std::string& rttColumn, const std::string& byteColumn);
