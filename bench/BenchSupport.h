#pragma once

// What the benchmark programs share: wall times, the median of runs, a figure printed beside its
// peer's, a stand-in for the user-interface thread, and the choice of figures from the command line.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// `name` in seconds, its peer's figure from the same run, and the ratio of the two.
inline void printBesidePeer(const char* name, double ours, const char* peerName, double peer)
{
    std::printf("%s: %.3f s\n", name, ours);
    std::printf("%s-%s: %.3f s\n", name, peerName, peer);
    std::printf("%s-ratio: %.3f\n", name, ours / peer);
    std::fflush(stdout);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// One thread that runs queued calls in order, as the user-interface thread serves a worker.
class CallQueue {
public:
    CallQueue() : thread_([this] { serve(); }) {}
    ~CallQueue()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    CallQueue(const CallQueue&) = delete;
    CallQueue& operator=(const CallQueue&) = delete;

    void post(std::function<void()> call)
    {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
        }
        changed_.notify_all();
    }

private:
    void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return ending_ || !calls_.empty(); });
            if (calls_.empty())
                return;
            auto call = std::move(calls_.front());
            calls_.pop_front();
            lock.unlock();
            call();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> calls_;
    bool ending_ = false;
    std::thread thread_;
};

// Measures the figures whose names the command line gives (after the program's name), all of
// them when it gives none; each `measure(arguments...)` prints its figures and says whether it
// could. True when every chosen figure was measured.
template <typename Figure, std::size_t count, typename... Arguments>
bool measureChosen(const Figure (&figures)[count], const std::vector<std::string>& chosen, Arguments&... arguments)
{
    bool complete = true;
    for (const auto& figure : figures) {
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), figure.name) != chosen.end())
            complete = figure.measure(arguments...) && complete;
    }
    return complete;
}

} // namespace bench
