/*
 * Queues echo requests for detached threads, each handling one at a time and passing the encoded
 * outcome to the answer callback. The mutex guards the queue and both counts but is released
 * during the echo and the callback, so several threads may call back at once.
 */
#include "platform/helper/EchoWorkers.h"

#include "platform/IcmpEchoSocket.h"

#include <memory>
#include <thread>

namespace platform::icmp_helper {

void EchoWorkers::submit(RequestHeader request)
{
    std::unique_lock lock(mutex_);
    requests_.push_back(std::move(request));
    // Every queued request needs a worker of its own to be on its way at once.
    if (requests_.size() > idle_ && workers_ < kMaxWorkers) {
        ++workers_;
        // A new worker counts as idle before it runs: a second request arriving before it takes
        // the first sees 2 queued against 1 idle and starts another.
        ++idle_;
        std::thread([this] { serve(); }).detach();
    }
    queued_.notify_one();
}

void EchoWorkers::serve()
{
    std::unique_ptr<IcmpEchoSocket> socket;
    int openError = 0;
    for (;;) {
        RequestHeader request;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return !requests_.empty(); });
            request = std::move(requests_.front());
            requests_.pop_front();
            --idle_;
        }
        if (!socket)
            socket = IcmpEchoSocket::open(IcmpSocketChoice::RawOnly, &openError);
        IcmpOutcome outcome;
        if (socket) {
            outcome = socket->echo(request.probe);
        } else {
            outcome.kind = IcmpOutcome::Kind::Failed;
            outcome.error = openError;
        }
        answer_(encodeAnswer(request.identifier, outcome));
        std::unique_lock lock(mutex_);
        ++idle_;
    }
}

} // namespace platform::icmp_helper
