#pragma once

#include "device/shell/run/WorkerRun.h"
#include "platform/base/StepChannel.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// What serves a run's step channel where a window would: the program's main thread takes the
// calls a worker queues (the hand-over of each step) and runs them in order. A stop request, from
// a signal on another thread, ends the run at once as Stop does: the stop signal, the pending
// hand-off answered with "end", the run's interrupt raised, the worker joined.
class HeadlessConsumer {
public:
    HeadlessConsumer() = default;
    HeadlessConsumer(const HeadlessConsumer&) = delete;
    HeadlessConsumer& operator=(const HeadlessConsumer&) = delete;

    // Queues calls on the serving thread, as the windows' dispatch does on theirs.
    platform::StepChannel::Dispatch dispatch();
    // Any thread.
    void post(std::function<void()> call);
    // Any thread, also a signal's: ends the run being served at once. `reason` is kept (a signal
    // number); the first request counts.
    void requestStop(int reason);
    bool stopRequested() const { return stopReason_.load() != 0; }
    int stopReason() const { return stopReason_.load(); }

    // Called while the serving thread waits for the next call, after the calls before are done:
    // where the output is flushed, so a reader sees rows as they come but not one write a row.
    void setIdle(std::function<void()> idle) { idle_ = std::move(idle); }

    // Starts `body` on a worker of `run` over `job` and serves its calls until the body has
    // returned or a stop was requested (then the run is stopped). False when no worker could
    // be started.
    bool runToEnd(WorkerRun& run, std::shared_ptr<JobControl> job, std::function<void()> body);

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> calls_;
    std::atomic<int> stopReason_{0};
    std::function<void()> idle_;
};
