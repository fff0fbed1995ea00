#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// The synchronous hand-off from a worker thread to the user-interface thread, standing in for a
// window message sent between threads. The worker's request() blocks until the user-interface
// thread has answered it; the user-interface thread serves requests through a queued call.
// cancel() answers a pending request with kEnd at once and every later request without waiting,
// so neither side can ever wait on the other.
class StepChannel : public std::enable_shared_from_this<StepChannel> {
public:
    static constexpr int kGoOn = 0;
    static constexpr int kEnd = 1;

    // Queues a call on the user-interface thread.
    using Dispatch = std::function<void(std::function<void()>)>;
    // Runs on the user-interface thread for each request; returns the answer.
    using Handler = std::function<int(int message)>;

    static std::shared_ptr<StepChannel> create(Dispatch dispatch, Handler handler);

    // Worker thread: sends `message` and waits for its answer.
    int request(int message);
    // Any thread: ends every pending and later request with kEnd.
    void cancel();
    bool cancelled() const;

private:
    StepChannel(Dispatch dispatch, Handler handler);
    void serve(); // user-interface thread

    Dispatch dispatch_;
    Handler handler_;
    mutable std::mutex mutex_;
    std::condition_variable answeredSignal_;
    bool pending_ = false;
    bool serving_ = false;
    bool answered_ = false;
    bool cancelled_ = false;
    int message_ = 0;
    int answer_ = kGoOn;
};

} // namespace platform
