#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

namespace platform::icmp_helper {

// How fast the helpers of a user may send together: a burst of `burst` echoes at once, then
// `perSecond` a second (a token bucket), of which each helper takes an equal share (share).
// Whoever holds the capability must not become a flood for whoever may talk to it, however many
// helpers they start; the figures leave room for the fastest sweep the program's settings allow.
class SendBudget {
public:
    using Clock = std::chrono::steady_clock;

    // A budget with `saved` echoes to send at once; a helper starts with none, so that ending and
    // starting helpers wins no bursts.
    SendBudget(double perSecond, std::size_t burst, Clock::time_point now, std::size_t saved)
        : wholeRate_(perSecond), wholeBurst_(static_cast<double>(burst)), perSecond_(perSecond), burst_(wholeBurst_),
          tokens_(std::min(burst_, static_cast<double>(saved))), filledAt_(now)
    {
    }
    SendBudget(double perSecond, std::size_t burst, Clock::time_point now) : SendBudget(perSecond, burst, now, burst) {}

    // This helper's share when `helpers` run at once (this one among them): the rate and the
    // burst divided among them, a burst of one echo at least. What was saved beyond the new
    // burst goes.
    void share(std::size_t helpers, Clock::time_point now)
    {
        refill(now);
        const double parts = static_cast<double>(std::max<std::size_t>(helpers, 1));
        perSecond_ = wholeRate_ / parts;
        burst_ = std::max(1.0, std::floor(wholeBurst_ / parts));
        tokens_ = std::min(tokens_, burst_);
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

    double wholeRate_;
    double wholeBurst_;
    double perSecond_;
    double burst_;
    double tokens_;
    Clock::time_point filledAt_;
};

} // namespace platform::icmp_helper
