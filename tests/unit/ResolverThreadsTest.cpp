// The resolver's own threads: how many lookups run at once, the line behind them, and a lookup
// taken out of the line before any thread started it.
#include "platform/net/ResolverThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Tasks that hold their thread until the gate opens, counting how many run together.
struct Gate {
    // Guards every other field here, and the ran flag of each task.
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int running = 0;
    int mostAtOnce = 0;
    int finished = 0;

    // Waits until the predicate holds, checking it under the lock. After ten seconds it gives up
    // with false, so a task that never starts fails the test instead of hanging it.
    template <typename Predicate>
    bool waitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, predicate);
    }
};

class GatedTask final : public platform::ResolverTask {
public:
    explicit GatedTask(Gate& gate) : gate_(gate) {}
    // Counts itself in, reports that, and then blocks until the gate opens. Waiting releases the
    // mutex, which lets further tasks come in and raise mostAtOnce. Both notifications are for
    // waitFor, which watches running and finished.
    void run() override
    {
        std::unique_lock lock(gate_.mutex);
        ++gate_.running;
        gate_.mostAtOnce = std::max(gate_.mostAtOnce, gate_.running);
        gate_.changed.notify_all();
        gate_.changed.wait(lock, [this] { return gate_.open; });
        --gate_.running;
        ++gate_.finished;
        ran = true;
        gate_.changed.notify_all();
    }
    bool ran = false; // under the gate's lock

private:
    // Not owned: the gate must outlive the run of each task that refers to it.
    Gate& gate_;
};

TEST(ResolverThreads, AtMostTheBoundRunAtOnceAndTheRestWaitTheirTurn)
{
    Gate gate;
    // Eight more than the threads can take, so a line is certain to form.
    const int queued = platform::kResolverThreads + 8;
    std::vector<std::shared_ptr<GatedTask>> tasks;
    for (int i = 0; i < queued; ++i) {
        tasks.push_back(std::make_shared<GatedTask>(gate));
        ASSERT_TRUE(platform::queueResolverTask(tasks.back()));
    }
    ASSERT_TRUE(gate.waitFor([&] { return gate.running == platform::kResolverThreads; }));
    std::this_thread::sleep_for(50ms); // time for a thread past the bound to show itself
    {
        const std::lock_guard lock(gate.mutex);
        EXPECT_EQ(gate.mostAtOnce, platform::kResolverThreads);
        // The flag changes under the mutex, so a task cannot check it, miss the notification and
        // then sleep on.
        gate.open = true;
        gate.changed.notify_all();
    }
    EXPECT_TRUE(gate.waitFor([&] { return gate.finished == queued; }));
}

TEST(ResolverThreads, ALookupWithdrawnFromTheLineNeverRuns)
{
    Gate gate;
    // These tasks occupy each of the threads, which keeps the next two in the line until the gate
    // opens. Without them the task could have started before it is withdrawn.
    std::vector<std::shared_ptr<GatedTask>> busy;
    for (int i = 0; i < platform::kResolverThreads; ++i) {
        busy.push_back(std::make_shared<GatedTask>(gate));
        ASSERT_TRUE(platform::queueResolverTask(busy.back()));
    }
    ASSERT_TRUE(gate.waitFor([&] { return gate.running == platform::kResolverThreads; }));
    const auto withdrawn = std::make_shared<GatedTask>(gate);
    const auto kept = std::make_shared<GatedTask>(gate);
    ASSERT_TRUE(platform::queueResolverTask(withdrawn));
    // Queued behind the withdrawn task, this one shows that the line moves on past the gap.
    ASSERT_TRUE(platform::queueResolverTask(kept));
    platform::withdrawResolverTask(withdrawn);
    {
        const std::lock_guard lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
    }
    // The busy tasks and the kept one make the sum; the withdrawn task would add one more.
    ASSERT_TRUE(gate.waitFor([&] { return gate.finished == platform::kResolverThreads + 1; }));
    // Gives a withdrawn task that was started after all the time to show itself.
    std::this_thread::sleep_for(50ms);
    const std::lock_guard lock(gate.mutex);
    EXPECT_TRUE(kept->ran);
    EXPECT_FALSE(withdrawn->ran);
    EXPECT_EQ(gate.finished, platform::kResolverThreads + 1);
}

} // namespace
