/*
 * Runs HeadlessConsumer against a worker that only counts, and checks how runToEnd brings a run to
 * its end. The worker stores a step index in the JobControl and tells the window; the WorkerRun
 * callback answers on the thread that called runToEnd, and that answer decides whether the worker
 * goes on. A run ends when the steps run out, when the callback answers 1, or when another thread
 * requests a stop.
 */
#include "device/cli/HeadlessConsumer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A run that hands over `steps` steps (or steps for ever with -1), each WM_PROBE_STEP with its
// index, as the probing tools' workers do.
void handOverSteps(JobControl& job, int steps)
{
    for (int index = 0; steps < 0 || index < steps; ++index) {
        if (job.stop.test())
            return;
        // The index is stored before the message goes out, so the callback reads the step it is
        // told about. Returning early leaves `finished` unset, which tells a cut-off run from a
        // complete one.
        job.stepIndex = index;
        if (!job.tellWindow(WM_PROBE_STEP))
            return;
    }
    job.finished = 1;
}

TEST(CliHeadlessConsumer, ServesEveryStepInOrderOnItsOwnThreadUntilTheRunEnds)
{
    HeadlessConsumer consumer;
    std::vector<int> shown;
    const auto serving = std::this_thread::get_id();
    int idles = 0;
    consumer.setIdle([&] { ++idles; });
    WorkerRun run(consumer.dispatch(), [&](int message, JobControl& job) {
        EXPECT_EQ(message, WM_PROBE_STEP);
        EXPECT_EQ(std::this_thread::get_id(), serving);
        shown.push_back(job.stepIndex.load());
        return 0;
    }, "test-run");
    auto job = std::make_shared<JobControl>();
    ASSERT_TRUE(consumer.runToEnd(run, job, [raw = job.get()] { handOverSteps(*raw, 50); }));
    ASSERT_EQ(shown.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(shown[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(job->finished.load(), 1);
    EXPECT_GT(idles, 0);
    EXPECT_FALSE(consumer.stopRequested());
}

TEST(CliHeadlessConsumer, AnswerOneEndsTheRunThere)
{
    HeadlessConsumer consumer;
    int shown = 0;
    WorkerRun run(consumer.dispatch(), [&](int, JobControl&) { return ++shown == 3 ? 1 : 0; }, "test-run");
    auto job = std::make_shared<JobControl>();
    ASSERT_TRUE(consumer.runToEnd(run, job, [raw = job.get()] { handOverSteps(*raw, 10); }));
    EXPECT_EQ(shown, 3);
    EXPECT_NE(job->finished.load(), 1);
}

TEST(CliHeadlessConsumer, AStopFromAnotherThreadEndsAnEndlessRunAndKeepsItsReason)
{
    HeadlessConsumer consumer;
    int shown = 0;
    std::thread signaller;
    WorkerRun run(consumer.dispatch(), [&](int, JobControl&) {
        // Equality starts the thread once; assigning to a std::thread that is still joinable would
        // terminate the program.
        if (++shown == 100)
            signaller = std::thread([&consumer] { consumer.requestStop(2); });
        return 0;
    }, "test-run");
    auto job = std::make_shared<JobControl>();
    ASSERT_TRUE(consumer.runToEnd(run, job, [raw = job.get()] { handOverSteps(*raw, -1); }));
    signaller.join();
    EXPECT_TRUE(consumer.stopRequested());
    EXPECT_EQ(consumer.stopReason(), 2);
    // Further steps may be served between the hundredth and the stop taking effect, so the count
    // has no upper bound.
    EXPECT_GE(shown, 100);
    EXPECT_FALSE(run.isRunning());
    consumer.requestStop(15); // the first reason counts
    EXPECT_EQ(consumer.stopReason(), 2);
}

} // namespace
