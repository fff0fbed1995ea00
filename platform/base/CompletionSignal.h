#pragma once

#include <atomic>

namespace platform {

// Tells the thread that asked for a piece of work (a name lookup) that another thread has finished
// it. The asker waits on a descriptor beside its own interrupt (Interrupt.h), so the answer and
// Stop each end the wait at once; nothing of the waiter lives in the finishing thread's hands, so
// an asker that gives up and goes leaves nothing behind that the other thread could touch.
class CompletionSignal {
public:
    CompletionSignal();
    ~CompletionSignal();
    CompletionSignal(const CompletionSignal&) = delete;
    CompletionSignal& operator=(const CompletionSignal&) = delete;

    // Any thread, once. What it wrote before is seen by the thread whose await() returns true.
    void signal();
    bool signalled() const { return done_.load(std::memory_order_acquire); }

    // Waits until signal() has been called (true) or the calling thread's interrupt is raised
    // (false), checking `stillBusy` every `recheckMs` milliseconds: when it says the work is no
    // longer busy, the wait ends as if signalled, so a signal that never comes cannot hold a
    // worker without a bound.
    template <typename StillBusy>
    bool await(StillBusy stillBusy, int recheckMs = 1000) const
    {
        for (;;) {
            if (signalled())
                return true;
            switch (waitSlice(recheckMs)) {
            case Slice::Signalled:
                return true;
            case Slice::Interrupted:
                return false;
            case Slice::Elapsed:
                if (!stillBusy())
                    return true;
                break;
            }
        }
    }

private:
    enum class Slice { Signalled, Interrupted, Elapsed };
    Slice waitSlice(int milliseconds) const;

    int descriptor_ = -1;
    std::atomic<bool> done_{false};
};

} // namespace platform
