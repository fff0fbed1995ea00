// Probes of a sweep in flight together: results handed over in step order, the one-at-a-time walk
// when one probe is allowed, Stop and an early end waking the probes still waiting.
#include "device/shell/run/ProbePipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A made-up sweep: step i waits waitMs[i] (or until the run's interrupt), and the log records
// what happened in which order.
struct FakeSweep {
    std::vector<int> waitMs;
    std::mutex mutex;
    std::vector<std::string> log;
    std::vector<int> handed;
    std::vector<Clock::time_point> sentAt;
    std::map<int, int> handOverMs; // hand-overs that hold the worker, as a busy window does
    std::atomic<int> waiting{0};
    std::atomic<int> mostWaiting{0};

    void note(const std::string& entry)
    {
        std::lock_guard lock(mutex);
        log.push_back(entry);
    }

    ProbePipeline::End run(JobControl& job, ProbeLimits limits, int finishAt = -1)
    {
        ProbePipeline pipeline(job, limits);
        return pipeline.run(
            [&](int index) {
                if (index >= static_cast<int>(waitMs.size()))
                    return false;
                note("next " + std::to_string(index));
                sentAt.push_back(Clock::now()); // the probe is sent right after this
                return true;
            },
            [&](int index) {
                const int now = ++waiting;
                for (int most = mostWaiting; now > most && !mostWaiting.compare_exchange_weak(most, now);)
                    ;
                const auto until = Clock::now() + std::chrono::milliseconds(waitMs[static_cast<std::size_t>(index)]);
                const platform::Interrupt* interrupt = platform::currentInterrupt();
                while (Clock::now() < until && !(interrupt && interrupt->raised()))
                    std::this_thread::sleep_for(1ms);
                --waiting;
                note("probe " + std::to_string(index));
            },
            [&](int index) {
                EXPECT_EQ(job.stepIndex.load(), index);
                note("hand " + std::to_string(index));
                handed.push_back(index);
                if (const auto hold = handOverMs.find(index); hold != handOverMs.end())
                    std::this_thread::sleep_for(std::chrono::milliseconds(hold->second));
                return index == finishAt ? ProbePipeline::Handed::Finished : ProbePipeline::Handed::GoOn;
            });
    }
};

std::vector<int> upTo(int count)
{
    std::vector<int> indexes;
    for (int i = 0; i < count; ++i)
        indexes.push_back(i);
    return indexes;
}

} // namespace

TEST(ProbePipeline, ResultsAreHandedOverInStepOrderWhateverOrderTheySettleIn)
{
    const struct {
        const char* name;
        std::vector<int> waitMs;
        int inFlight;
    } cases[] = {
        {"later steps settle first", {40, 30, 20, 10, 0, 0}, 8},
        {"all at once", {5, 5, 5, 5, 5, 5, 5, 5}, 8},
        {"alternating slow and quick", {30, 0, 30, 0, 30, 0}, 3},
        {"one at a time", {10, 0, 5, 0}, 1},
        {"no steps", {}, 8},
    };
    for (const auto& c : cases) {
        JobControl job;
        FakeSweep sweep;
        sweep.waitMs = c.waitMs;
        EXPECT_EQ(sweep.run(job, {c.inFlight, 0us}), ProbePipeline::End::Completed) << c.name;
        EXPECT_EQ(sweep.handed, upTo(static_cast<int>(c.waitMs.size()))) << c.name;
        EXPECT_LE(sweep.mostWaiting.load(), c.inFlight) << c.name;
    }
}

TEST(ProbePipeline, OneInFlightIsTheWalkOfOneStepAtATime)
{
    JobControl job;
    FakeSweep sweep;
    sweep.waitMs = {3, 0, 2};
    sweep.run(job, {1, 1000us});
    EXPECT_EQ(sweep.log, (std::vector<std::string>{"next 0", "probe 0", "hand 0", "next 1", "probe 1", "hand 1",
                                                   "next 2", "probe 2", "hand 2"}));
}

TEST(ProbePipeline, ManyInFlightWaitTogetherAndSendsArePaced)
{
    JobControl job;
    FakeSweep sweep;
    sweep.waitMs = std::vector<int>(12, 60);
    sweep.run(job, {8, 2000us});
    EXPECT_EQ(sweep.mostWaiting.load(), 8) << "the silent steps wait together, up to the limit";
    // Sends keep to a schedule of one interval each; only a send held up is made up for.
    for (std::size_t i = 1; i < sweep.sentAt.size(); ++i)
        EXPECT_GE(sweep.sentAt[i] - sweep.sentAt[0], static_cast<int>(i - 1) * 2000us) << i;
}

// The times `sends` sends go out at by the pipeline's schedule, on a made-up clock: each when it
// is due or when the worker is free again, whichever is later; `holds` keeps the worker busy
// after the send of that index, as a window taking its time over a row does.
std::vector<std::chrono::microseconds> scheduledSends(int sends, std::chrono::microseconds interval,
                                                      const std::map<int, std::chrono::microseconds>& holds)
{
    const ProbePipeline::Clock::time_point start{};
    ProbePipeline::Clock::time_point now = start;
    ProbePipeline::Clock::time_point due = start;
    std::vector<std::chrono::microseconds> times;
    for (int i = 0; i < sends; ++i) {
        now = std::max(now, due);
        times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - start));
        due = ProbePipeline::nextSendDue(due, now, interval);
        if (const auto hold = holds.find(i); hold != holds.end())
            now += hold->second;
    }
    return times;
}

TEST(ProbePipeline, SendsHeldUpByAHandOverAreMadeUpFor)
{
    const auto every = [](int count, std::chrono::microseconds from, std::chrono::microseconds step) {
        std::vector<std::chrono::microseconds> times;
        for (int i = 0; i < count; ++i)
            times.push_back(from + i * step);
        return times;
    };
    const auto joined = [](std::vector<std::chrono::microseconds> first, const std::vector<std::chrono::microseconds>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    const int madeUp = ProbePipeline::kMostMadeUpSends;
    const struct {
        const char* name;
        int sends;
        std::chrono::microseconds interval;
        std::map<int, std::chrono::microseconds> holds;
        std::vector<std::chrono::microseconds> times;
    } cases[] = {
        {"nothing held up: one interval apart", 6, 2000us, {}, every(6, 0us, 2000us)},
        // The window takes 40 ms over the third row: the send it kept back goes out after it,
        // and with it, without their pause, at most kMostMadeUpSends of those due meanwhile;
        // then the interval again.
        {"a hold-up of 40 ms", 40, 2000us, {{2, 40'000us}},
         joined(joined(every(3, 0us, 2000us), every(1 + madeUp, 44'000us, 0us)),
                every(40 - 3 - 1 - madeUp, 46'000us, 2000us))},
        {"a hold-up shorter than the interval costs nothing", 5, 2000us, {{1, 1500us}}, every(5, 0us, 2000us)},
        {"a hold-up of two intervals is made up in full", 6, 1000us, {{0, 3000us}},
         joined(every(1, 0us, 0us), joined(every(3, 3000us, 0us), every(2, 4000us, 1000us)))},
        {"no interval: back to back", 4, 0us, {{1, 5000us}}, {0us, 0us, 5000us, 5000us}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::chrono::microseconds> times = scheduledSends(c.sends, c.interval, c.holds);
        EXPECT_EQ(times, c.times);
        // However the worker was held up, no send goes out before the schedule of one interval
        // a send would have it.
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_GE(times[i], static_cast<int>(i) * c.interval - madeUp * c.interval) << i;
    }
}

TEST(ProbePipeline, AHandOverThatFinishesTheRunWakesTheLaterProbes)
{
    JobControl job;
    FakeSweep sweep;
    sweep.waitMs = {0, 0, 5, 10'000, 10'000, 10'000};
    const auto before = Clock::now();
    EXPECT_EQ(sweep.run(job, {16, 0us}, 2), ProbePipeline::End::Finished);
    EXPECT_LT(Clock::now() - before, 2s) << "the probes after the end were left waiting";
    EXPECT_EQ(sweep.handed, (std::vector<int>{0, 1, 2})) << "nothing after the step that ended the run";
}

TEST(ProbePipeline, StopEndsTheRunAtOnceWithTheStepsHandedOverSoFar)
{
    JobControl job;
    FakeSweep sweep;
    sweep.waitMs = {0, 0, 10'000, 0, 0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        job.stop.set();
        job.interrupt.raise();
    });
    const auto before = Clock::now();
    EXPECT_EQ(sweep.run(job, {4, 0us}), ProbePipeline::End::Ended);
    stopper.join();
    EXPECT_LT(Clock::now() - before, 2s);
    EXPECT_EQ(sweep.handed, (std::vector<int>{0, 1})) << "later steps may have settled, but none is handed over";
}

TEST(ProbePipeline, LimitsComeFromTheSettings)
{
    const struct {
        const char* inFlight;
        const char* interval;
        int expectedInFlight;
        long expectedIntervalUs;
    } cases[] = {
        {nullptr, nullptr, 64, 1000}, {"1", "0", 1, 0},     {"200", "250", 16, 250},
        {"0", "-5", 1, 0},            {"x", "", 64, 1000},  {"12abc", "7", 64, 7},
    };
    for (const auto& c : cases) {
        c.inFlight ? setenv("SONDEL_PROBES_IN_FLIGHT", c.inFlight, 1) : unsetenv("SONDEL_PROBES_IN_FLIGHT");
        c.interval ? setenv("SONDEL_PROBE_INTERVAL_US", c.interval, 1) : unsetenv("SONDEL_PROBE_INTERVAL_US");
        const ProbeLimits limits = probeLimitsFromSettings(64, c.expectedInFlight == 16 ? 16 : 1000);
        EXPECT_EQ(limits.inFlight, c.expectedInFlight) << (c.inFlight ? c.inFlight : "unset");
        EXPECT_EQ(limits.sendInterval.count(), c.expectedIntervalUs) << (c.interval ? c.interval : "unset");
    }
    unsetenv("SONDEL_PROBES_IN_FLIGHT");
    unsetenv("SONDEL_PROBE_INTERVAL_US");
}
