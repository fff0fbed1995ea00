#pragma once

#include <atomic>

namespace platform {

// Wakes a worker out of whatever it waits for: a reply, a connect, a neighbour, a datagram.
// Raising it is sticky: every wait of the thread it is installed on, now and later, returns
// at once until the thread ends. The waits of `platform/` add its descriptor to their poll set.
class Interrupt {
public:
    Interrupt();
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

    // Any thread.
    void raise();
    bool raised() const { return raised_.load(); }
    // Readable once raised; -1 when no descriptor could be had (waits then only check raised()
    // between short slices).
    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
    std::atomic<bool> raised_{false};
};

// The interrupt the calling thread's waits wake on, or nullptr.
Interrupt* currentInterrupt();

// Installs `interrupt` for the calling thread while it lives (the worker of a run).
class ScopedInterrupt {
public:
    explicit ScopedInterrupt(Interrupt& interrupt);
    ~ScopedInterrupt();
    ScopedInterrupt(const ScopedInterrupt&) = delete;
    ScopedInterrupt& operator=(const ScopedInterrupt&) = delete;

private:
    Interrupt* previous_;
};

} // namespace platform
