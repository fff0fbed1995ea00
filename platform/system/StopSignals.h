#pragma once

#include <functional>

namespace platform {

// SIGINT and SIGTERM for a command-line run: instead of ending the process where it stands, they
// are handed to `onSignal` (with the signal's number) on a thread of their own, so the program
// can stop its run as Stop does and still write out what was complete.
//
// Construct it before any other thread starts: the signals are blocked for the whole process, and
// threads inherit the mask of the thread that made them. While it lives a second signal is
// handed over too; it is the receiver's to decide what that means.
class StopSignals {
public:
    using Receiver = std::function<void(int signalNumber)>;
    explicit StopSignals(Receiver onSignal);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static int interruptSignal(); // SIGINT
    static int terminateSignal(); // SIGTERM

private:
    struct Watcher;
    Watcher* watcher_;
};

} // namespace platform
