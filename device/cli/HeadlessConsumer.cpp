#include "device/cli/HeadlessConsumer.h"

platform::StepChannel::Dispatch HeadlessConsumer::dispatch()
{
    return [this](std::function<void()> call) { post(std::move(call)); };
}

void HeadlessConsumer::post(std::function<void()> call)
{
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    wake_.notify_one();
}

void HeadlessConsumer::requestStop(int reason)
{
    int none = 0;
    stopReason_.compare_exchange_strong(none, reason);
    std::lock_guard lock(mutex_); // no wake-up lost between the test and the wait
    wake_.notify_one();
}

bool HeadlessConsumer::runToEnd(WorkerRun& run, std::shared_ptr<JobControl> job, std::function<void()> body)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto started = run.start(std::move(job), [this, ended, body = std::move(body)] {
        body();
        *ended = true;
        post([] {});
    });
    if (started != WorkerRun::StartResult::Started)
        return false;
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock lock(mutex_);
            if (calls_.empty() && !stopRequested() && idle_) {
                lock.unlock();
                idle_();
                lock.lock();
            }
            wake_.wait(lock, [this] { return !calls_.empty() || stopRequested(); });
            if (stopRequested())
                break;
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();
        if (*ended && !stopRequested()) {
            std::lock_guard lock(mutex_);
            if (calls_.empty())
                break;
        }
    }
    run.stop();
    std::lock_guard lock(mutex_);
    calls_.clear(); // hand-offs of a stopped run answer themselves with "end"
    return true;
}
