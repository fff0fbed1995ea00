#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/StepChannel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// The step request a probing tool's worker sends its window before every step.
inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_PROBE_STEP = WM_USER + 17;

// What every job record carries besides the tool's own fields: the finished flag, the index of
// the current step, the stop and done signals and the channel to the tool window. Each run has
// its own, so a worker that is still ending can never see the next run's signals.
struct JobControl {
    std::atomic<std::uint8_t> finished{0};
    std::atomic<int> stepIndex{0};
    platform::AutoResetEvent stop;
    platform::AutoResetEvent done;
    std::shared_ptr<platform::StepChannel> channel;
};

// The stepped worker run of the probing tools. The worker only paces: before each step it tests
// the stop signal, lets the tool write the step into its job record, and asks the window for
// the step through the channel. The probe itself runs in the user-interface thread.
class SteppedRun {
public:
    // Worker thread, before step `index`: writes the step's inputs into the tool's job record;
    // false when the run has no step `index`.
    using NextStep = std::function<bool(int index)>;
    // User-interface thread: performs step `index`; 0 goes on, 1 ends the run.
    using Step = std::function<int(int index)>;

    enum class StartResult { Started, Ignored, Failed };

    SteppedRun(platform::StepChannel::Dispatch dispatch, Step step);
    ~SteppedRun();
    SteppedRun(const SteppedRun&) = delete;
    SteppedRun& operator=(const SteppedRun&) = delete;

    // A worker handle is set and its finished flag is not 1.
    bool isRunning() const;
    // Starts a worker for a fresh run, unless one is in progress.
    StartResult start(NextStep next);
    // Stop button: signals the worker, answers its pending step with "end", waits up to
    // 5000 ms for it to finish and joins it. Without a worker it does nothing.
    void stop();
    // The failure path of a step: forgets the worker (it ends on the step's answer 1).
    void abandon();
    // The current run's control record, for the tool's bookkeeping and for tests.
    const JobControl* control() const { return current_ ? current_->control.get() : nullptr; }

private:
    struct Worker {
        std::shared_ptr<JobControl> control;
        std::thread thread;
    };

    static void work(const std::shared_ptr<JobControl>& control, const NextStep& next);
    void joinAbandoned();

    platform::StepChannel::Dispatch dispatch_;
    Step step_;
    std::unique_ptr<Worker> current_;
    std::unique_ptr<Worker> abandoned_;
};
