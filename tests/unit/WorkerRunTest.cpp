/*
 * Drives a worker thread through its steps while the test thread plays the user interface. The
 * worker asks for each step through a channel, which puts a call into a queue; when the test pumps
 * the queue, the call runs the step handler, and its answer lets the worker go on. A test that
 * stops pumping thus holds the worker inside a request, which the tests of stopping rely on.
 * Handlers run on the test thread, so the rows they collect need no lock, while values written by
 * a probe on the worker are atomic.
 */
#include "device/shell/run/ProbePipeline.h"
#include "device/shell/run/WorkerRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the user-interface thread: queued calls run when the test pumps them.
class CallQueue {
public:
    // The returned function keeps a pointer to this queue, so the queue must outlive the runs and
    // channels that use it. The tests declare it first, which destroys it last.
    platform::StepChannel::Dispatch dispatch()
    {
        return [this](std::function<void()> call) {
            // Calls are added on the worker thread and taken out on the test thread.
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        };
    }

    // Runs queued calls until `done` holds or the time is up.
    template <class Done>
    bool pumpUntil(Done done, std::chrono::milliseconds limit = 5000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is asked before each call, so once it holds the remaining calls stay in
        // the queue for a later pump.
        while (!done()) {
            // The time is looked at only between calls; a call that blocks is not cut off.
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The call is moved out under the lock but run after it is released. A call that
            // queues another would otherwise lock the same mutex twice, and the worker could not
            // add anything meanwhile.
            std::function<void()> call;
            {
                std::lock_guard lock(mutex_);
                if (!calls_.empty()) {
                    call = std::move(calls_.front());
                    calls_.pop_front();
                }
            }
            if (call)
                call();
            else
                std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    void pumpFor(std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        // Here the condition is the passing of the time itself. The limit lies a second later, so
        // it is the condition that ends the loop, and the result can be dropped.
        pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, span + 1000ms);
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> calls_;
};

// A probing tool's run: the window's step handler answers each WM_PROBE_STEP.
class SteppedTestRun : public WorkerRun {
public:
    // The handler passes on the step index from the job record and leaves the message number
    // aside, so a test sees only which step has come.
    SteppedTestRun(CallQueue& ui, std::function<int(int index)> step)
        : WorkerRun(
              ui.dispatch(), [step = std::move(step)](int, JobControl& job) { return step(job.stepIndex.load()); },
              "sondel-step")
    {
    }
    StartResult start(ProbePipeline::NextStep next, ProbePipeline::ProbeStep probe = [](int) {})
    {
        auto job = std::make_shared<JobControl>();
        // The reference is taken before the pointer is moved away, as the lambda may be built when
        // job is already empty. It stays valid only while the run holds the record.
        JobControl& record = *job;
        return WorkerRun::start(std::move(job), [&record, next = std::move(next), probe = std::move(probe)] {
            ProbePipeline::walkOneAtATime(record, next, probe);
        });
    }
};

// Stops `run` and checks that Stop returned within `bound` and left no run behind.
void expectPromptStop(WorkerRun& run, std::chrono::milliseconds bound)
{
    // Steady time is used because a change of the system clock must not alter the measured span.
    const auto before = std::chrono::steady_clock::now();
    run.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, bound);
    EXPECT_FALSE(run.isRunning());
}

struct Probe {
    std::vector<int> rows; // step indexes that reached the "window"
    int answer = platform::StepChannel::kGoOn;
};

} // namespace

TEST(WorkerRun, RunsEveryStepInOrderAndSetsTheFinishedFlag)
{
    CallQueue ui;
    Probe probe;
    SteppedTestRun run(ui, [&](int index) { probe.rows.push_back(index); return probe.answer; });

    ASSERT_EQ(run.start([](int index) { return index < 4; }), WorkerRun::StartResult::Started);
    EXPECT_TRUE(run.isRunning());
    ASSERT_TRUE(ui.pumpUntil([&] { return !run.isRunning(); }));
    EXPECT_EQ(probe.rows, (std::vector<int>{0, 1, 2, 3}));
    // The record can still be read after a run that ended by itself; after stop() control() gives
    // null, as a later test checks.
    EXPECT_EQ(run.control()->finished.load(), 1);
}

TEST(WorkerRun, ZeroStepsEndsAtOnce)
{
    CallQueue ui;
    Probe probe;
    SteppedTestRun run(ui, [&](int index) { probe.rows.push_back(index); return 0; });
    // The answer is already no for index 0, so the handler must not be called at all.
    run.start([](int) { return false; });
    ASSERT_TRUE(ui.pumpUntil([&] { return !run.isRunning(); }));
    EXPECT_TRUE(probe.rows.empty());
}

TEST(WorkerRun, StartDuringARunIsIgnored)
{
    CallQueue ui;
    Probe probe;
    SteppedTestRun run(ui, [&](int index) { probe.rows.push_back(index); return 0; });
    // Nobody pumps in this test, so the worker cannot get past its first step and the run is
    // certain to be going on at the second start.
    ASSERT_EQ(run.start([](int index) { return index < 1000; }), WorkerRun::StartResult::Started);
    const JobControl* first = run.control();
    EXPECT_EQ(run.start([](int) { return true; }), WorkerRun::StartResult::Ignored);
    // The same pointer shows that the ignored start did not put its own record in place of the
    // running one.
    EXPECT_EQ(run.control(), first);
    run.stop();
}

TEST(WorkerRun, StopWithoutARunDoesNothing)
{
    CallQueue ui;
    SteppedTestRun run(ui, [](int) { return 0; });
    expectPromptStop(run, 100ms);
}

TEST(WorkerRun, StopAnswersThePendingStepAndReturnsPromptly)
{
    CallQueue ui;
    Probe probe;
    SteppedTestRun run(ui, [&](int index) { probe.rows.push_back(index); return 0; });
    run.start([](int) { return true; });
    ASSERT_TRUE(ui.pumpUntil([&] { return probe.rows.size() >= 3; }));

    // The worker now waits in a step request that nobody serves: Stop must not wait for it.
    expectPromptStop(run, 500ms);
    EXPECT_EQ(run.control(), nullptr);

    const std::size_t rowsAtStop = probe.rows.size();
    // Serves whatever the stopped run left in the queue; such a call may run, but must not reach
    // the handler.
    ui.pumpFor(50ms);
    EXPECT_EQ(probe.rows.size(), rowsAtStop) << "a queued step ran after Stop";
}

TEST(WorkerRun, StopJustAsTheRunEndsByItselfReturnsPromptly)
{
    CallQueue ui;
    SteppedTestRun run(ui, [](int) { return 0; });
    // Stop comes while the worker is about to find that there is no step: it ends without
    // having seen the stop signal.
    run.start([](int) {
        std::this_thread::sleep_for(50ms);
        return false;
    });
    // Puts the stop about 10 ms into the 50 ms sleep of the worker, before it has said that there
    // is no step.
    std::this_thread::sleep_for(10ms);
    expectPromptStop(run, 1000ms);
}

TEST(WorkerRun, AStepAnsweringEndStopsTheRunAndStartWorksAgain)
{
    CallQueue ui;
    Probe probe;
    SteppedTestRun* self = nullptr;
    SteppedTestRun run(ui, [&](int index) {
        probe.rows.push_back(index);
        if (index == 2) {
            self->abandon(); // the target could not be prepared
            return platform::StepChannel::kEnd;
        }
        return platform::StepChannel::kGoOn;
    });
    // Must be set before start(), since the handler uses it at index 2.
    self = &run;
    run.start([](int index) { return index < 10; });
    ASSERT_TRUE(ui.pumpUntil([&] { return !run.isRunning(); }));
    // Step 2 is recorded before it answers kEnd, and steps 3 to 9 never come.
    EXPECT_EQ(probe.rows, (std::vector<int>{0, 1, 2}));

    probe.rows.clear();
    ASSERT_EQ(run.start([](int index) { return index < 2; }), WorkerRun::StartResult::Started);
    ASSERT_TRUE(ui.pumpUntil([&] { return !run.isRunning(); }));
    // The second run counts from 0 again, so no step index is carried over.
    EXPECT_EQ(probe.rows, (std::vector<int>{0, 1}));
}

TEST(WorkerRun, ANewRunRightAfterStopRunsWholeWithItsOwnSignals)
{
    CallQueue ui;
    std::vector<int> rows;
    SteppedTestRun run(ui, [&](int index) { rows.push_back(index); return 0; });
    run.start([](int) { return true; });
    ASSERT_TRUE(ui.pumpUntil([&] { return rows.size() >= 1; }));
    run.stop();

    // Drops the rows of the stopped run, so the list compared below holds the steps of the new one
    // alone.
    rows.clear();
    run.start([](int index) { return index < 3; });
    ASSERT_TRUE(ui.pumpUntil([&] { return !run.isRunning(); }));
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2})) << "the old stop signal must not end the new run";
    EXPECT_EQ(run.control()->finished.load(), 1);
}

TEST(WorkerRun, DestroyingARunningRunJoinsItsWorker)
{
    CallQueue ui;
    // Held by pointer so that the destruction can be timed by itself. Nothing has been pumped, so
    // no step of the worker has been answered by then.
    auto run = std::make_unique<SteppedTestRun>(ui, [](int) { return 0; });
    run->start([](int) { return true; });
    const auto before = std::chrono::steady_clock::now();
    run.reset(); // must neither hang nor leave a thread touching freed memory
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1000ms);
    ui.pumpFor(20ms); // calls queued before the end find a cancelled channel
}

TEST(WorkerRun, StopWakesAProbeWaitingInTheMiddleOfAStep)
{
    CallQueue ui;
    Probe probe;
    SteppedTestRun run(ui, [&](int index) { probe.rows.push_back(index); return 0; });
    std::atomic<bool> waiting{false};
    std::atomic<bool> woken{false};
    // The step's waiting (an echo, a connect) polls the worker's interrupt with its own descriptor.
    run.start([](int) { return true; },
              [&](int) {
                  // Asked for inside the probe because it has to run on the worker thread.
                  const platform::Interrupt* interrupt = platform::currentInterrupt();
                  // A failure here only leaves the lambda. The waiting flag then stays false, and
                  // the wait of the test below fails too.
                  ASSERT_NE(interrupt, nullptr);
                  pollfd wake{interrupt->descriptor(), POLLIN, 0};
                  // Set before poll, so stop() may come between the two lines. That does no harm:
                  // poll also reports a descriptor that is already readable.
                  waiting = true;
                  // One means that the descriptor became ready; the timeout of ten seconds gives 0
                  // and an error -1, and neither counts as woken.
                  woken = ::poll(&wake, 1, 10'000) == 1;
              });
    ASSERT_TRUE(ui.pumpUntil([&] { return waiting.load(); }));
    const auto before = std::chrono::steady_clock::now();
    run.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    // Read straight after stop(), so it holds only if the probe has left its poll by the time
    // stop() returns.
    EXPECT_TRUE(woken.load());
    ui.pumpFor(20ms);
    EXPECT_TRUE(probe.rows.empty()) << "the stopped step reached the window";
}

TEST(StepChannel, CancelledChannelAnswersEndWithoutDispatching)
{
    int dispatched = 0;
    // This dispatcher counts the call and drops it, so the answer below can only come from the
    // channel itself.
    auto channel = platform::StepChannel::create([&](std::function<void()>) { ++dispatched; },
                                                 [](int) { return 0; });
    channel->cancel();
    EXPECT_EQ(channel->request(WM_PROBE_STEP), platform::StepChannel::kEnd);
    EXPECT_EQ(dispatched, 0);
}

TEST(StepChannel, TheHandlerSeesTheMessageAndItsAnswerReachesTheWorker)
{
    CallQueue ui;
    int seen = 0;
    auto channel = platform::StepChannel::create(ui.dispatch(), [&](int message) { seen = message; return 7; });
    // Minus one marks that no answer has come yet; the handler answers 7, so the two cannot be
    // confused.
    std::atomic<int> answer{-1};
    // The request blocks until its call has been pumped, so it needs a thread other than the one
    // that pumps.
    std::thread worker([&] { answer = channel->request(WM_PROBE_STEP); });
    ASSERT_TRUE(ui.pumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(seen, WM_PROBE_STEP);
    EXPECT_EQ(answer.load(), 7);
}
