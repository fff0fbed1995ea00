#pragma once

#include "device/info/MibBrowseJob.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The runs of the MIB browser: one worker thread per run, each with a job record of its own, so
// a worker that is still ending never sees the inputs, signals or window channel of the next
// run. The window is never left while a worker of its own still runs.
class MibBrowseRun {
public:
    // User-interface thread: handles WM_MIB_ROW or WM_MIB_ERROR of the run's job; returns 0.
    using Handler = std::function<int(int message, const MibBrowseJob& job)>;

    struct Inputs {
        std::string host;
        std::string community;
        std::string objectId;
        std::uint16_t agentPort = kSnmpAgentPort;
    };

    enum class StartResult { Started, Ignored, Failed };

    MibBrowseRun(platform::StepChannel::Dispatch dispatch, Handler handler);
    ~MibBrowseRun();
    MibBrowseRun(const MibBrowseRun&) = delete;
    MibBrowseRun& operator=(const MibBrowseRun&) = delete;

    // A worker is known and has not ended by itself.
    bool isRunning() const;
    // Starts the engine on a fresh job, unless a run is in progress.
    StartResult start(const Inputs& inputs);
    // Stop button: signals the worker, answers a pending hand-off with "end", waits up to
    // 5000 ms for it to end and forgets it. Without a worker it does nothing.
    void stop();
    // The current run's job, for the window's bookkeeping and for tests; nullptr when idle.
    const MibBrowseJob* job() const { return current_ ? current_->job.get() : nullptr; }

private:
    struct Worker {
        std::shared_ptr<MibBrowseJob> job;
        std::shared_ptr<std::atomic<bool>> returned = std::make_shared<std::atomic<bool>>(false);
        std::thread thread;
    };

    void joinReturned();

    platform::StepChannel::Dispatch dispatch_;
    Handler handler_;
    std::unique_ptr<Worker> current_;
    // Workers that did not end within the wait of Stop: joined once they have, and at the latest
    // when the run object goes.
    std::vector<std::unique_ptr<Worker>> stragglers_;
};
