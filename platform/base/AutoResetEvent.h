#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// An event that releases exactly one waiter and then resets itself.
// A zero-wait test consumes a pending signal, as the stop signal of a run expects.
class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void set();
    // True (and reset) when the event was signalled; never blocks.
    bool test();
    // True (and reset) when the event is signalled within the timeout.
    bool wait(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace platform
