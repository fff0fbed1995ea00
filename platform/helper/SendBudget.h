#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace platform::icmp_helper {

// How fast the helper may send: a burst of `burst` echoes at once, then `perSecond` a second
// (a token bucket). Whoever holds the capability must not become a flood for whoever may talk
// to it; the figures leave room for the fastest sweep the program's settings allow.
class SendBudget {
public:
    using Clock = std::chrono::steady_clock;

    SendBudget(double perSecond, std::size_t burst, Clock::time_point now)
        : perSecond_(perSecond), burst_(static_cast<double>(burst)), tokens_(burst_), filledAt_(now)
    {
    }

    // How many of `wanted` sends may go now; those are taken from the budget.
    std::size_t take(std::size_t wanted, Clock::time_point now)
    {
        refill(now);
        const auto granted = std::min(wanted, static_cast<std::size_t>(tokens_));
        tokens_ -= static_cast<double>(granted);
        return granted;
    }

    // When the next send may go (now, when one may).
    Clock::time_point nextSendAt(Clock::time_point now)
    {
        refill(now);
        if (tokens_ >= 1.0)
            return now;
        const std::chrono::duration<double> wait((1.0 - tokens_) / perSecond_);
        return now + std::chrono::ceil<Clock::duration>(wait);
    }

private:
    void refill(Clock::time_point now)
    {
        if (now <= filledAt_)
            return;
        const std::chrono::duration<double> passed = now - filledAt_;
        tokens_ = std::min(burst_, tokens_ + passed.count() * perSecond_);
        filledAt_ = now;
    }

    double perSecond_;
    double burst_;
    double tokens_;
    Clock::time_point filledAt_;
};

} // namespace platform::icmp_helper
