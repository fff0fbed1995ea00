#pragma once

#include "platform/base/Interrupt.h"

namespace platform {

// Tells the thread that asked for a piece of work (a name lookup) that another thread has finished
// it. The asker waits on a descriptor beside its own interrupt (Interrupt.h), so the answer and
// Stop each end the wait at once. The signal is itself an interrupt, raised by the finishing
// thread: sticky, and readable on its descriptor once raised.
class CompletionSignal {
public:
    // Any thread. What it wrote before is seen by the thread whose await() returns true.
    void signal() { done_.raise(); }
    bool signalled() const { return done_.raised(); }

    // Waits until signal() has been called (true) or the calling thread's interrupt is raised
    // (false).
    bool await() const;

private:
    Interrupt done_;
};

} // namespace platform
