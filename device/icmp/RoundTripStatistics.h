#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The figures of a run of echoes so far: how many were sent and lost, and the least, greatest,
// mean and standard deviation of the round trips of those answered. Each echo is taken in
// constant time and space (Welford's running mean and sum of squared deviations), so a run that
// goes on until Stop costs the same per echo at the millionth as at the first, and round trips
// near the top of their 32-bit range neither overflow a sum nor lose the deviation to rounding.
class RoundTripStatistics {
public:
    void addReply(std::uint32_t roundTripMs);
    void addLoss();
    void clear() { *this = RoundTripStatistics(); }

    std::uint64_t sent() const { return sent_; }
    std::uint64_t received() const { return received_; }
    std::uint64_t lost() const { return sent_ - received_; }
    // Lost echoes in percent of those sent; 0 before any.
    double lossPercent() const;

    // Nothing before the first reply.
    std::optional<std::uint32_t> best() const;
    std::optional<std::uint32_t> worst() const;
    std::optional<double> mean() const;
    // The population standard deviation (as ping's mdev and mtr's StDev are): 0 for one reply.
    std::optional<double> standardDeviation() const;
    // The last echo's round trip; nothing when it was lost or before any echo.
    std::optional<std::uint32_t> last() const { return last_; }

private:
    std::uint64_t sent_ = 0;
    std::uint64_t received_ = 0;
    std::uint32_t best_ = 0;
    std::uint32_t worst_ = 0;
    double mean_ = 0;
    double squaredDeviations_ = 0; // Welford's M2
    std::optional<std::uint32_t> last_;
};
