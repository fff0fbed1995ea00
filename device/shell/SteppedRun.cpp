#include "device/shell/SteppedRun.h"

#include "platform/ThreadName.h"
#include <chrono>
#include <system_error>

namespace {
constexpr std::chrono::milliseconds kStopWait{5000};
}

SteppedRun::SteppedRun(platform::StepChannel::Dispatch dispatch, Step step)
    : dispatch_(std::move(dispatch)), step_(std::move(step))
{
}

SteppedRun::~SteppedRun()
{
    stop();
    joinAbandoned();
}

bool SteppedRun::isRunning() const
{
    return current_ && current_->control->finished.load() != 1;
}

SteppedRun::StartResult SteppedRun::start(NextStep next)
{
    if (isRunning())
        return StartResult::Ignored;
    // A worker that ran to its end, or that a failed step let go, is finished or about to be.
    if (current_ && current_->thread.joinable())
        current_->thread.join();
    current_.reset();
    joinAbandoned();

    auto control = std::make_shared<JobControl>();
    control->channel = platform::StepChannel::create(dispatch_, [this, raw = control.get()](int) {
        return step_(raw->stepIndex.load());
    });
    auto worker = std::make_unique<Worker>();
    worker->control = control;
    try {
        worker->thread = std::thread([control, next = std::move(next)] { work(control, next); });
        platform::nameThread(worker->thread, "sondel-step");
    } catch (const std::system_error&) {
        return StartResult::Failed;
    }
    current_ = std::move(worker);
    return StartResult::Started;
}

void SteppedRun::work(const std::shared_ptr<JobControl>& control, const NextStep& next)
{
    control->stop.test();
    bool endedEarly = false;
    for (int index = 0;; ++index) {
        if (control->stop.test()) {
            endedEarly = true;
            break;
        }
        if (!next(index))
            break;
        control->stepIndex = index;
        if (control->channel->request(WM_PROBE_STEP) == platform::StepChannel::kEnd) {
            endedEarly = true;
            break;
        }
    }
    if (!endedEarly)
        control->finished = 1;
    // Also after a normal end: a Stop that came just before the finished flag was set waits
    // for this signal.
    control->done.set();
}

void SteppedRun::stop()
{
    if (!current_)
        return;
    JobControl& control = *current_->control;
    if (control.finished.load() == 0) {
        control.stop.set();
        control.channel->cancel();
        control.done.wait(kStopWait);
    }
    control.channel->cancel();
    // The worker is past its last request now, so joining it is immediate.
    if (current_->thread.joinable())
        current_->thread.join();
    current_.reset();
}

void SteppedRun::abandon()
{
    if (!current_)
        return;
    joinAbandoned();
    abandoned_ = std::move(current_);
}

void SteppedRun::joinAbandoned()
{
    if (abandoned_ && abandoned_->thread.joinable()) {
        // It already holds its answer "end"; cancelling covers a step that never answered.
        abandoned_->control->channel->cancel();
        abandoned_->thread.join();
    }
    abandoned_.reset();
}
