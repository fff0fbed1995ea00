#include "platform/net/ResolverThreads.h"

#include "platform/base/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// How long a thread without a lookup waits for the next before it ends.
constexpr std::chrono::seconds kIdleEnd{1};

class ResolverThreads {
public:
    bool queue(const std::shared_ptr<ResolverTask>& task)
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(task);
        queued_.notify_one();
        // A thread of its own for every lookup in line, up to the bound.
        if (idle_ >= static_cast<int>(waiting_.size()) || running_ >= kResolverThreads || startThread())
            return true;
        if (running_ > 0)
            return true; // a running thread takes it in turn
        waiting_.pop_back();
        return false;
    }

    void withdraw(const std::shared_ptr<ResolverTask>& task)
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find(waiting_.begin(), waiting_.end(), task);
        if (found != waiting_.end())
            waiting_.erase(found);
    }

private:
    // With the lock held.
    bool startThread()
    {
        try {
            std::thread thread([this] { serve(); });
            // Not one of the program's workers: a lookup given up may outlive the run that asked.
            nameThread(thread, "resolver");
            thread.detach();
        } catch (const std::system_error&) {
            return false;
        }
        ++running_;
        return true;
    }

    void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            const bool woken = queued_.wait_for(lock, kIdleEnd, [this] { return !waiting_.empty(); });
            --idle_;
            if (!woken) {
                --running_;
                return;
            }
            const std::shared_ptr<ResolverTask> task = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            task->run();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::shared_ptr<ResolverTask>> waiting_;
    int running_ = 0;
    int idle_ = 0;
};

// Never destroyed: detached threads may still be serving when the program ends.
ResolverThreads& resolverThreads()
{
    static auto* threads = new ResolverThreads;
    return *threads;
}

} // namespace

bool queueResolverTask(const std::shared_ptr<ResolverTask>& task)
{
    return resolverThreads().queue(task);
}

void withdrawResolverTask(const std::shared_ptr<ResolverTask>& task)
{
    resolverThreads().withdraw(task);
}

} // namespace platform
