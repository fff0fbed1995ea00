#pragma once

// Runs a platform wait under a worker's interrupt, the way Stop ends a run: raised before the
// wait begins, or from another thread while it waits.
#include "platform/base/Interrupt.h"

#include <chrono>
#include <thread>
#include <type_traits>
#include <utility>

namespace interrupt_test {

using Clock = std::chrono::steady_clock;

// Far longer than any interrupted wait may take; the waits under test are given this much.
inline constexpr std::chrono::seconds kLongWait{3};
// An interrupted wait must end well within this.
inline constexpr std::chrono::seconds kPromptly{1};

template <typename Wait>
struct Ended {
    std::invoke_result_t<Wait&> result{};
    Clock::duration took{};
};

template <typename Wait>
Ended<Wait> timed(Wait& wait)
{
    Ended<Wait> ended;
    const auto start = Clock::now();
    ended.result = wait();
    ended.took = Clock::now() - start;
    return ended;
}

// `wait` on this thread, with an interrupt installed and already raised.
template <typename Wait>
Ended<Wait> raisedBefore(Wait wait)
{
    platform::Interrupt interrupt;
    platform::ScopedInterrupt installed(interrupt);
    interrupt.raise();
    return timed(wait);
}

// `wait` on a worker thread whose interrupt this thread raises once the worker is waiting.
template <typename Wait>
Ended<Wait> raisedWhileWaiting(Wait wait)
{
    using namespace std::chrono_literals;
    platform::Interrupt interrupt;
    Ended<Wait> ended;
    std::thread worker([&] {
        platform::ScopedInterrupt installed(interrupt);
        ended = timed(wait);
    });
    std::this_thread::sleep_for(50ms);
    interrupt.raise();
    worker.join();
    return ended;
}

} // namespace interrupt_test
