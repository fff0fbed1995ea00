#include "platform/system/StopSignals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

namespace platform {

struct StopSignals::Watcher {
    Receiver receiver;
    int signals = -1; // signalfd
    int wake = -1;    // eventfd: the watcher's own end
    std::thread thread;
};

namespace {

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

StopSignals::StopSignals(Receiver onSignal) : watcher_(new Watcher)
{
    watcher_->receiver = std::move(onSignal);
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_->signals = ::signalfd(-1, &set, SFD_CLOEXEC);
    watcher_->wake = ::eventfd(0, EFD_CLOEXEC);
    if (watcher_->signals < 0 || watcher_->wake < 0)
        return; // the signals stay blocked: a run then ends only by itself
    watcher_->thread = std::thread([watcher = watcher_] {
        for (;;) {
            pollfd fds[2] = {{watcher->signals, POLLIN, 0}, {watcher->wake, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[1].revents != 0)
                return;
            signalfd_siginfo info{};
            if (::read(watcher->signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                watcher->receiver(static_cast<int>(info.ssi_signo));
        }
    });
}

StopSignals::~StopSignals()
{
    if (watcher_->thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(watcher_->wake, &one, sizeof one);
        watcher_->thread.join();
    }
    if (watcher_->signals >= 0)
        ::close(watcher_->signals);
    if (watcher_->wake >= 0)
        ::close(watcher_->wake);
    delete watcher_;
}

int StopSignals::interruptSignal()
{
    return SIGINT;
}

int StopSignals::terminateSignal()
{
    return SIGTERM;
}

} // namespace platform
