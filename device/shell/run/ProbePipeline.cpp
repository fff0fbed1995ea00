#include "device/shell/run/ProbePipeline.h"

#include "platform/base/ThreadName.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// How often the worker looks at the stop signal while nothing settles.
constexpr auto kStopCheck = std::chrono::milliseconds(5);

long settingOr(const char* name, long fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' ? value : fallback;
}

// The helper threads and the steps they settle. Every wait of a helper wakes on the pool's own
// interrupt, so closing the pool after wake() is immediate. It is the pool's and not the run's:
// a run that goes to its end with probes still waiting (a trace past its destination) wakes
// them without ending the run, which may go on with another pipeline (the next round of a
// trace); a Stop reaches them through the worker, which looks for it every kStopCheck.
class ProbePool {
public:
    // `ready` threads are started at once, so that the first probes are not held up by starting
    // theirs; more start when all are busy.
    ProbePool(const ProbePipeline::ProbeStep& probe, int ready) : probe_(probe)
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < ready; ++i)
            startThread();
    }
    ~ProbePool()
    {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        queued_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    // Wakes every wait of the helpers: their probes are of no use any more.
    void wake() { interrupt_.raise(); }

    // Queues step `index` for a helper; false when there is no helper at all (none could be
    // started), and the caller probes it itself.
    bool send(int index)
    {
        std::lock_guard lock(mutex_);
        // A thread still starting will take work as soon as it is up.
        if (idle_ + starting_ <= static_cast<int>(waiting_.size()))
            startThread();
        if (threads_.empty())
            return false;
        waiting_.push_back(index);
        ++unsettled_;
        queued_.notify_one();
        return true;
    }

    int unsettled() const
    {
        std::lock_guard lock(mutex_);
        return unsettled_;
    }

    // Waits until step `index` is settled, at most until `until`.
    void waitForSettled(int index, Clock::time_point until)
    {
        std::unique_lock lock(mutex_);
        settledSignal_.wait_until(lock, until, [&] { return settled_.contains(index); });
    }

    // Takes step `index` off the settled ones; false when it is not settled yet.
    bool takeSettled(int index)
    {
        std::lock_guard lock(mutex_);
        return settled_.erase(index) == 1;
    }

private:
    // With the mutex held. A thread the system refuses leaves the work to those there are.
    void startThread()
    {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            return;
        }
        platform::nameThread(threads_.back(), "sondel-probe");
        ++starting_;
    }

    void serve()
    {
        const platform::ScopedInterrupt wakeable(interrupt_);
        std::unique_lock lock(mutex_);
        --starting_;
        for (;;) {
            ++idle_;
            queued_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
            --idle_;
            if (waiting_.empty())
                return;
            const int index = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            probe_(index);
            lock.lock();
            settled_.insert(index);
            --unsettled_;
            settledSignal_.notify_all();
        }
    }

    platform::Interrupt interrupt_;
    const ProbePipeline::ProbeStep& probe_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable settledSignal_;
    std::deque<int> waiting_;
    std::set<int> settled_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    int starting_ = 0; // started, not yet waiting for work
    int unsettled_ = 0;
    bool closing_ = false;
};

} // namespace

ProbeLimits probeLimitsFromSettings(int defaultInFlight, int maxInFlight, std::chrono::microseconds defaultInterval)
{
    ProbeLimits limits;
    limits.inFlight = static_cast<int>(std::clamp<long>(settingOr("SONDEL_PROBES_IN_FLIGHT", defaultInFlight), 1,
                                                        maxInFlight));
    limits.sendInterval = std::chrono::microseconds(
        std::max<long>(settingOr("SONDEL_PROBE_INTERVAL_US", static_cast<long>(defaultInterval.count())), 0));
    return limits;
}

ProbePipeline::ProbePipeline(JobControl& job, ProbeLimits limits) : job_(job), limits_(limits)
{
    limits_.inFlight = std::max(limits_.inFlight, 1);
}

ProbePipeline::End ProbePipeline::run(const NextStep& next, const ProbeStep& probe, const HandOver& handOver)
{
    // One at a time, the worker probes each step itself; a sweep has helpers, a few of them there
    // before the first send, and more start as it goes.
    constexpr int kReadyHelpers = 16;
    std::optional<ProbePool> pool;
    if (limits_.inFlight > 1)
        pool.emplace(probe, std::min(limits_.inFlight, kReadyHelpers));
    std::set<int> settledHere;
    const auto unsettled = [&] { return pool ? pool->unsettled() : 0; };
    // Probes still waiting when the run ends are of no use any more: wake them before the pool
    // is closed.
    const auto ending = [&](End end) {
        if (unsettled() > 0)
            pool->wake();
        return end;
    };

    int sent = 0;
    int handed = 0;
    bool noMore = false;
    Clock::time_point nextSend = Clock::now();
    job_.stop.test(); // a stop left over from before the run must not end it
    for (;;) {
        if (job_.stop.test() || job_.interrupt.raised())
            return ending(End::Ended);
        // A send that is due goes first: showing a row takes the window a moment, and probes
        // waiting for their turn would make the sweep longer by it.
        const Clock::time_point now = Clock::now();
        const bool room = !noMore && unsettled() < limits_.inFlight;
        // One at a time, the next step is asked for once the one before has been handed over.
        const bool due = limits_.inFlight == 1 ? handed == sent : now >= nextSend;
        if (room && due) {
            if (next(sent)) {
                if (!pool || !pool->send(sent)) {
                    probe(sent);
                    settledHere.insert(sent);
                }
                ++sent;
                nextSend = nextSendDue(nextSend, Clock::now(), limits_.sendInterval);
            } else {
                noMore = true;
            }
            continue;
        }
        if (handed < sent && (settledHere.erase(handed) == 1 || (pool && pool->takeSettled(handed)))) {
            job_.stepIndex = handed;
            const Handed result = handOver(handed++);
            if (result != Handed::GoOn)
                return ending(result == Handed::Finished ? End::Finished : End::Ended);
            continue;
        }
        if (noMore && handed == sent)
            return End::Completed;
        // Nothing to do until the next step settles, the next send is due, or Stop comes.
        Clock::time_point until = now + kStopCheck;
        if (room && limits_.inFlight > 1)
            until = std::min(until, nextSend);
        if (pool)
            pool->waitForSettled(handed, until);
    }
}

ProbePipeline::Clock::time_point ProbePipeline::nextSendDue(Clock::time_point due, Clock::time_point sentAt,
                                                            std::chrono::microseconds interval)
{
    return std::max(sentAt - kMostMadeUpSends * interval, due) + interval;
}

ProbePipeline::Handed ProbePipeline::showStep(JobControl& job)
{
    return job.tellWindow(WM_PROBE_STEP) ? Handed::GoOn : Handed::Ended;
}

bool ProbePipeline::finishUnlessEnded(JobControl& job, End end)
{
    if (end == End::Ended)
        return false;
    job.finished = 1;
    return true;
}

ProbePipeline::End ProbePipeline::walkOneAtATime(JobControl& job, const NextStep& next, const ProbeStep& probe)
{
    const End end = ProbePipeline(job, ProbeLimits{1, std::chrono::microseconds(0)})
                        .run(next, probe, [&job](int) { return showStep(job); });
    finishUnlessEnded(job, end);
    return end;
}
