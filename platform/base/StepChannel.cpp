#include "platform/base/StepChannel.h"

namespace platform {

std::shared_ptr<StepChannel> StepChannel::create(Dispatch dispatch, Handler handler)
{
    return std::shared_ptr<StepChannel>(new StepChannel(std::move(dispatch), std::move(handler)));
}

StepChannel::StepChannel(Dispatch dispatch, Handler handler)
    : dispatch_(std::move(dispatch)), handler_(std::move(handler))
{
}

int StepChannel::request(int message)
{
    {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            return kEnd;
        pending_ = true;
        answered_ = false;
        message_ = message;
    }
    // The queued call keeps the channel alive even if the run is dropped meanwhile.
    dispatch_([self = shared_from_this()] { self->serve(); });

    std::unique_lock lock(mutex_);
    answeredSignal_.wait(lock, [this] { return answered_ || cancelled_; });
    pending_ = false;
    return answered_ ? answer_ : kEnd;
}

void StepChannel::serve()
{
    int message = 0;
    {
        std::lock_guard lock(mutex_);
        // A handler may open a message box, whose event loop can deliver a second queued
        // call for the same request: that one must not run the step again.
        if (!pending_ || answered_ || cancelled_ || serving_)
            return;
        serving_ = true;
        message = message_;
    }
    const int answer = handler_(message);
    {
        std::lock_guard lock(mutex_);
        serving_ = false;
        if (!cancelled_) {
            answer_ = answer;
            answered_ = true;
        }
    }
    answeredSignal_.notify_all();
}

void StepChannel::cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    answeredSignal_.notify_all();
}

bool StepChannel::cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

} // namespace platform
