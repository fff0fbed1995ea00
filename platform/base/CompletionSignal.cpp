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

// Without a descriptor (none could be had), the signal is looked for after each such slice.
constexpr std::chrono::milliseconds kUndescribedSlice{20};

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

CompletionSignal::Slice CompletionSignal::waitSlice(int milliseconds) const
{
    const auto deadline = WaitClock::now() + std::chrono::milliseconds(milliseconds);
    if (descriptor_ < 0) {
        while (WaitClock::now() < deadline) {
            if (signalled())
                return Slice::Signalled;
            if (interruptRaised())
                return Slice::Interrupted;
            std::this_thread::sleep_for(kUndescribedSlice);
        }
        return signalled() ? Slice::Signalled : Slice::Elapsed;
    }
    switch (waitForEvents(descriptor_, POLLIN, deadline)) {
    case WaitResult::Ready:
        if (signalled()) // the descriptor is written only after the flag, so this holds: it orders the reads
            return Slice::Signalled;
        break;
    case WaitResult::Interrupted:
        return Slice::Interrupted;
    case WaitResult::TimedOut:
        return signalled() ? Slice::Signalled : Slice::Elapsed;
    case WaitResult::Failed:
        break;
    }
    // A poll that fails cannot be waited on: look again after a slice.
    std::this_thread::sleep_for(kUndescribedSlice);
    if (signalled())
        return Slice::Signalled;
    return interruptRaised() ? Slice::Interrupted : Slice::Elapsed;
}

} // namespace platform
