#include "platform/base/Interrupt.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

thread_local Interrupt* threadInterrupt = nullptr;

} // namespace

Interrupt::Interrupt() : descriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Interrupt::~Interrupt()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void Interrupt::raise()
{
    if (raised_.exchange(true))
        return;
    // Never read back: the descriptor stays readable, so every later wait returns at once too.
    if (descriptor_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(descriptor_, &one, sizeof one);
    }
}

Interrupt* currentInterrupt()
{
    return threadInterrupt;
}

ScopedInterrupt::ScopedInterrupt(Interrupt& interrupt) : previous_(threadInterrupt)
{
    threadInterrupt = &interrupt;
}

ScopedInterrupt::~ScopedInterrupt()
{
    threadInterrupt = previous_;
}

} // namespace platform
