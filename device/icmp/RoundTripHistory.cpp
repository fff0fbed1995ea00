#include "device/icmp/RoundTripHistory.h"

#include "common/text/LeadingNumber.h"

#include <algorithm>

RoundTripHistory::RoundTripHistory(std::size_t capacity) : samples_(std::max<std::size_t>(capacity, 1)) {}

void RoundTripHistory::add(std::uint32_t sample)
{
    samples_[next_] = sample;
    next_ = (next_ + 1) % samples_.size();
    count_ = std::min(count_ + 1, samples_.size());
}

void RoundTripHistory::addReply(std::uint32_t roundTripMs)
{
    // A round trip of the lost mark itself (49 days) is drawn as the longest one that can be.
    add(std::min(roundTripMs, kLost - 1));
    statistics_.addReply(roundTripMs);
}

void RoundTripHistory::addLoss()
{
    add(kLost);
    statistics_.addLoss();
}

void RoundTripHistory::clear()
{
    next_ = 0;
    count_ = 0;
    statistics_.clear();
}

std::optional<std::uint32_t> RoundTripHistory::at(std::size_t i) const
{
    if (i >= count_)
        return std::nullopt;
    const std::size_t oldest = (next_ + samples_.size() - count_) % samples_.size();
    const std::uint32_t sample = samples_[(oldest + i) % samples_.size()];
    if (sample == kLost)
        return std::nullopt;
    return sample;
}

std::optional<std::uint32_t> pingRowRoundTrip(const std::string& rttColumn, const std::string& byteColumn)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (byteColumn.empty() || !std::all_of(byteColumn.begin(), byteColumn.end(), digit))
        return std::nullopt;
    const auto first = rttColumn.find_first_not_of(' ');
    if (first == std::string::npos || !digit(rttColumn[first]))
        return std::nullopt;
    return static_cast<std::uint32_t>(leadingInt(rttColumn.substr(first)));
}
