#include "platform/base/CompletionSignal.h"

#include "platform/base/PollDeadline.h"

#include <poll.h>

#include <chrono>
#include <thread>

namespace platform {

namespace {

// Without a descriptor to wait on (none could be had, or polling it failed), the signal and the
// interrupt are looked for after each such slice.
constexpr std::chrono::milliseconds kUnpollableSlice{20};

} // namespace

bool CompletionSignal::await() const
{
    for (;;) {
        // The descriptor is written only after the flag, so a ready descriptor always finds it set.
        if (signalled())
            return true;
        if (interruptRaised())
            return false;
        if (done_.descriptor() >= 0) {
            switch (waitForEvents(done_.descriptor(), POLLIN, kNoDeadline)) {
            case WaitResult::Ready:
            case WaitResult::TimedOut:
                continue;
            case WaitResult::Interrupted:
                return false;
            case WaitResult::Failed:
                break;
            }
        }
        std::this_thread::sleep_for(kUnpollableSlice);
    }
}

} // namespace platform
