#include "device/icmp/RoundTripStatistics.h"

#include <algorithm>
#include <cmath>

void RoundTripStatistics::addReply(std::uint32_t roundTripMs)
{
    ++sent_;
    ++received_;
    last_ = roundTripMs;
    if (received_ == 1) {
        best_ = worst_ = roundTripMs;
    } else {
        best_ = std::min(best_, roundTripMs);
        worst_ = std::max(worst_, roundTripMs);
    }
    const double value = roundTripMs;
    const double before = value - mean_;
    mean_ += before / static_cast<double>(received_);
    squaredDeviations_ += before * (value - mean_);
}

void RoundTripStatistics::addLoss()
{
    ++sent_;
    last_.reset();
}

double RoundTripStatistics::lossPercent() const
{
    if (sent_ == 0)
        return 0;
    return 100.0 * static_cast<double>(lost()) / static_cast<double>(sent_);
}

std::optional<std::uint32_t> RoundTripStatistics::best() const
{
    if (received_ == 0)
        return std::nullopt;
    return best_;
}

std::optional<std::uint32_t> RoundTripStatistics::worst() const
{
    if (received_ == 0)
        return std::nullopt;
    return worst_;
}

std::optional<double> RoundTripStatistics::mean() const
{
    if (received_ == 0)
        return std::nullopt;
    return mean_;
}

std::optional<double> RoundTripStatistics::standardDeviation() const
{
    if (received_ == 0)
        return std::nullopt;
    // Rounding can leave M2 a hair below zero when every value is the same.
    return std::sqrt(std::max(0.0, squaredDeviations_ / static_cast<double>(received_)));
}
