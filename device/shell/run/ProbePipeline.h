#pragma once

#include "device/shell/run/WorkerRun.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// How many probes of a sweep may wait for their answers at once, and how far apart they are sent.
struct ProbeLimits {
    int inFlight = 64; // 1: one probe at a time, each sent when the one before has been shown
    std::chrono::microseconds sendInterval{1000}; // between sends, on average
};

// The limits the settings give: SONDEL_PROBES_IN_FLIGHT (at least 1, at most `maxInFlight`) and
// SONDEL_PROBE_INTERVAL_US; unset, empty or not a number: the tool's defaults.
ProbeLimits probeLimitsFromSettings(int defaultInFlight, int maxInFlight,
                                    std::chrono::microseconds defaultInterval = std::chrono::microseconds(1000));

// The run of a probing tool, on its worker: the steps' probes, their results handed to the window
// strictly in step order, each as soon as it and every earlier one are settled. Before each
// step the stop signal is tested.
//
// With one probe in flight it is the walk of one step at a time: the worker probes step k itself
// and asks for step k + 1 only after step k has been handed over. With more, the probes wait on
// helper threads that wake on the pool's own interrupt, which the worker raises when the run
// ends: it looks for Stop every few milliseconds while it waits for the next step to settle.
class ProbePipeline {
public:
    // Worker thread, in order: prepares step `index` (its target); false: there is no such step.
    using NextStep = std::function<bool(int index)>;
    // A helper thread: the waiting of step `index` (echo, lookups), its result kept by the caller.
    using ProbeStep = std::function<void(int index)>;
    // Worker thread, in step order: hands the settled step over.
    enum class Handed { GoOn, Finished, Ended };
    using HandOver = std::function<Handed(int index)>;
    // Completed: no steps were left. Finished: a hand-over ended the run as its end. Ended: the
    // window ended it, or Stop did.
    enum class End { Completed, Finished, Ended };

    ProbePipeline(JobControl& job, ProbeLimits limits);
    End run(const NextStep& next, const ProbeStep& probe, const HandOver& handOver);

    // The send schedule of a sweep: when the send after one that was due at `due` and went out at
    // `sentAt` is due. Sends keep one `interval` apart on average; sends that a hold-up (the
    // window taking its time over a row) kept back go out after it without pause, up to
    // kMostMadeUpSends of them, so a sweep takes its interval a probe and not that and the
    // window's time besides.
    static constexpr int kMostMadeUpSends = 10;
    using Clock = std::chrono::steady_clock;
    static Clock::time_point nextSendDue(Clock::time_point due, Clock::time_point sentAt,
                                         std::chrono::microseconds interval);

    // The hand-over of a step whose result the record holds: WM_PROBE_STEP to the window, whose
    // answer 1 ends the run.
    static Handed showStep(JobControl& job);
    // A run that the window or Stop did not end went to its end: sets the finished flag (true).
    static bool finishUnlessEnded(JobControl& job, End end);
    // The walk of one step at a time, without pause, each step handed over with showStep; sets
    // the finished flag when it went to its end.
    static End walkOneAtATime(JobControl& job, const NextStep& next, const ProbeStep& probe);

private:
    JobControl& job_;
    ProbeLimits limits_;
};

// The records of the steps of a pipelined run, one per step: made by the worker when it asks for
// the step, filled on a helper thread, taken back by the worker when the step is handed over. A
// record stays where it is while others come and go.
template <class Slot>
class ProbeSlots {
public:
    Slot& add(int index)
    {
        std::lock_guard lock(mutex_);
        auto& slot = slots_[index];
        slot = std::make_unique<Slot>();
        return *slot;
    }
    Slot& at(int index)
    {
        std::lock_guard lock(mutex_);
        return *slots_.at(index);
    }
    std::unique_ptr<Slot> take(int index)
    {
        std::lock_guard lock(mutex_);
        auto slot = std::move(slots_.at(index));
        slots_.erase(index);
        return slot;
    }

private:
    std::mutex mutex_;
    std::map<int, std::unique_ptr<Slot>> slots_;
};
