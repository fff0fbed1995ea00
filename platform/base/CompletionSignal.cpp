#include "platform/base/CompletionSignal.h"

#include "platform/base/PollDeadline.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

namespace {

// Without a descriptor to wait on (none could be had, or polling it failed), the signal and the
// interrupt are looked for after each such slice.
constexpr std::chrono::milliseconds kUnpollableSlice{20};

} // namespace

CompletionSignal::CompletionSignal() : descriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CompletionSignal::~CompletionSignal()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void CompletionSignal::signal()
{
    done_.store(true, std::memory_order_release);
    if (descriptor_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(descriptor_, &one, sizeof one);
    }
}

bool CompletionSignal::await() const
{
    for (;;) {
        // The descriptor is written only after the flag, so a ready descriptor always finds it set.
        if (signalled())
            return true;
        if (interruptRaised())
            return false;
        if (descriptor_ >= 0) {
            switch (waitForEvents(descriptor_, POLLIN, kNoDeadline)) {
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
