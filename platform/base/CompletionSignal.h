#pragma once

#include <atomic>

namespace platform {

// Tells the thread that asked for a piece of work (a name lookup) that another thread has finished
// it. The asker waits on a descriptor beside its own interrupt (Interrupt.h), so the answer and
// Stop each end the wait at once.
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
    // (false).
    bool await() const;

private:
    int descriptor_ = -1;
    std::atomic<bool> done_{false};
};

} // namespace platform
