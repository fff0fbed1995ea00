#include "device/shell/run/WorkerRun.h"

#include "platform/base/ThreadName.h"

#include <system_error>

WorkerRun::WorkerRun(platform::StepChannel::Dispatch dispatch, Handler handler, std::string threadName)
    : dispatch_(std::move(dispatch)), handler_(std::move(handler)), threadName_(std::move(threadName))
{
}

WorkerRun::~WorkerRun()
{
    stop();
    for (auto& worker : abandoned_)
        end(*worker);
}

bool WorkerRun::isRunning() const
{
    return current_ && !*current_->returned && current_->job->finished.load() != 1;
}

WorkerRun::StartResult WorkerRun::start(std::shared_ptr<JobControl> job, Body body)
{
    if (isRunning())
        return StartResult::Ignored;
    // A worker that went to its end, or that a handler let go, has returned or is about to.
    stop();
    for (auto& worker : abandoned_)
        end(*worker);
    abandoned_.clear();

    job->channel = platform::StepChannel::create(dispatch_, [handler = handler_, raw = job.get()](int message) {
        return handler(message, *raw);
    });
    auto worker = std::make_unique<Worker>();
    worker->job = std::move(job);
    try {
        worker->thread = std::thread([job = worker->job, returned = worker->returned, body = std::move(body)] {
            const platform::ScopedInterrupt wakeable(job->interrupt);
            body();
            *returned = true;
            job->done.set();
        });
        platform::nameThread(worker->thread, threadName_.c_str());
    } catch (const std::system_error&) {
        return StartResult::Failed;
    }
    current_ = std::move(worker);
    return StartResult::Started;
}

void WorkerRun::stop()
{
    if (!current_)
        return;
    end(*current_);
    current_.reset();
}

void WorkerRun::abandon()
{
    if (current_)
        abandoned_.push_back(std::move(current_));
}

// Every wait of the worker wakes on one of these, so the join that follows is immediate.
void WorkerRun::end(Worker& worker)
{
    JobControl& job = *worker.job;
    if (!*worker.returned) {
        job.stop.set();
        job.channel->cancel();
        job.interrupt.raise();
    }
    job.channel->cancel();
    if (worker.thread.joinable())
        worker.thread.join();
}
