#pragma once

#include <chrono>

namespace platform {

// The one way the platform layer waits for a descriptor: bounded by a deadline and woken by the
// calling thread's Interrupt (Interrupt.h), so that Stop ends any wait of a worker at once.

enum class WaitResult { Ready, TimedOut, Interrupted, Failed };

using WaitClock = std::chrono::steady_clock;

// A deadline that never comes: the wait ends only when the descriptor is ready or interrupted.
inline constexpr WaitClock::time_point kNoDeadline = WaitClock::time_point::max();

// Waits until `fd` reports one of `events` (poll(2) flags), `deadline` passes or the thread's
// interrupt is raised; an interrupt raised before the call ends it without waiting. A deadline
// already past still takes what is ready now. Ready sets *revents (when given) to what `fd`
// reported; Failed leaves the reason in errno. Signals do not end the wait early.
WaitResult waitForEvents(int fd, short events, WaitClock::time_point deadline, short* revents = nullptr);

// Whether the calling thread has an interrupt and it is raised: for work that does not wait on a
// descriptor and so checks before and between its steps.
bool interruptRaised();

// Waits until `deadline` passes or the thread's interrupt is raised: the pause of a worker that
// has no descriptor to wait for. False when the interrupt ended it.
bool pauseUntil(WaitClock::time_point deadline);

} // namespace platform
