#pragma once

#include "device/shell/run/WindowMessages.h"
#include "platform/base/AutoResetEvent.h"
#include "platform/base/Interrupt.h"
#include "platform/base/StepChannel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// What every job record carries besides the tool's own fields: the finished flag, the index of
// the current step, the stop and done signals, the interrupt that wakes the worker's waits and
// the channel to the tool window. Each run has its own record, so a worker that is still ending
// can never see the next run's inputs or signals.
struct JobControl {
    virtual ~JobControl() = default;

    std::atomic<std::uint8_t> finished{0}; // 1: the run went to its end by itself
    std::atomic<int> stepIndex{0};
    platform::AutoResetEvent stop;
    platform::AutoResetEvent done; // the worker's last act, however it ends
    platform::Interrupt interrupt;
    std::shared_ptr<platform::StepChannel> channel;

    // Worker thread: hands `message` to the window and waits until it is handled; false when
    // the run was stopped (the message was not handled) or the window answered "end".
    bool tellWindow(int message) { return channel->request(message) == platform::StepChannel::kGoOn; }
};

// The runs of a tool that works in the background: one worker thread per run, which does every
// wait (resolving, echoes, lookups, requests, connects, receives) and hands each finished result
// to the window through the run's channel. The window's thread only shows what it is handed.
//
// Stop is answered at once: it sets the stop signal, answers a pending hand-off with "end" and
// raises the interrupt, which wakes whatever the worker waits for; then the worker is joined.
// A worker is never left running when its window goes.
class WorkerRun {
public:
    // User-interface thread: handles `message` of the run whose record is `job`; 0 goes on,
    // 1 ends the run.
    using Handler = std::function<int(int message, JobControl& job)>;
    // Worker thread: the whole run. A run that goes to its end sets the finished flag.
    using Body = std::function<void()>;
    enum class StartResult { Started, Ignored, Failed };

    WorkerRun(platform::StepChannel::Dispatch dispatch, Handler handler, std::string threadName);
    ~WorkerRun();
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    // A worker is known, has not returned and has not set its finished flag.
    bool isRunning() const;
    // Starts `body` on a worker for the fresh record `job`, unless a run is in progress.
    StartResult start(std::shared_ptr<JobControl> job, Body body);
    // Ends the run now and joins its worker. Without a worker it does nothing.
    void stop();
    // A handler that ends the run with 1 lets the worker go this way: it is no longer the
    // window's run, and it is joined at the next start or when the run object goes.
    void abandon();
    // The current run's record; nullptr when there is none.
    const JobControl* control() const { return current_ ? current_->job.get() : nullptr; }

private:
    struct Worker {
        std::shared_ptr<JobControl> job;
        std::shared_ptr<std::atomic<bool>> returned = std::make_shared<std::atomic<bool>>(false);
        std::thread thread;
    };
    static void end(Worker& worker);

    platform::StepChannel::Dispatch dispatch_;
    Handler handler_;
    std::string threadName_;
    std::unique_ptr<Worker> current_;
    std::vector<std::unique_ptr<Worker>> abandoned_;
};
