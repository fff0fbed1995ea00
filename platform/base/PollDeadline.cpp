#include "platform/base/PollDeadline.h"

#include "platform/base/Interrupt.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

namespace platform {

namespace {

// Without a descriptor to poll, a raised interrupt is seen at the latest after one slice.
constexpr std::chrono::milliseconds kUnpollableInterruptSlice{20};

timespec toTimespec(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((span - seconds).count())};
}

} // namespace

bool interruptRaised()
{
    const Interrupt* interrupt = currentInterrupt();
    return interrupt != nullptr && interrupt->raised();
}

WaitResult waitForEvents(int fd, short events, WaitClock::time_point deadline, short* revents)
{
    const Interrupt* interrupt = currentInterrupt();
    const int interruptFd = interrupt ? interrupt->descriptor() : -1;
    const bool slicing = interrupt != nullptr && interruptFd < 0;
    for (;;) {
        if (interrupt && interrupt->raised())
            return WaitResult::Interrupted;
        // Every round measures the time left anew, so a signal never stretches the wait.
        const auto now = WaitClock::now();
        std::optional<std::chrono::nanoseconds> span;
        if (deadline != kNoDeadline)
            span = std::max(std::chrono::nanoseconds::zero(), deadline - now);
        if (slicing)
            span = std::min<std::chrono::nanoseconds>(span.value_or(kUnpollableInterruptSlice),
                                                      kUnpollableInterruptSlice);
        const timespec timeout = toTimespec(span.value_or(std::chrono::nanoseconds::zero()));

        pollfd entries[2] = {{fd, events, 0}, {interruptFd, POLLIN, 0}};
        const int ready = ::ppoll(entries, interruptFd >= 0 ? 2 : 1, span ? &timeout : nullptr, nullptr);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        if (entries[1].revents != 0)
            return WaitResult::Interrupted;
        if (entries[0].revents != 0) {
            if (revents)
                *revents = entries[0].revents;
            return WaitResult::Ready;
        }
        const bool sliceOnly = slicing && (deadline == kNoDeadline || WaitClock::now() < deadline);
        if (!sliceOnly)
            return WaitResult::TimedOut;
    }
}

bool pauseUntil(WaitClock::time_point deadline)
{
    // poll(2) passes over a negative descriptor: only the deadline and the interrupt remain.
    return waitForEvents(-1, 0, deadline) != WaitResult::Interrupted;
}

} // namespace platform
