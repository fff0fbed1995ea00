#pragma once

#include "platform/IcmpHelperProtocol.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform::icmp_helper {

// Runs the accepted echo requests side by side: each worker thread keeps a raw ICMP socket of its
// own, so that every echo waits for its answer on its own socket. Workers are added while none is
// idle, up to a bound; beyond it requests wait their turn. Workers are never joined: the helper
// ends by leaving the process.
class EchoWorkers {
public:
    using Answer = std::function<void(const std::vector<std::uint8_t>& bytes)>;
    static constexpr std::size_t kMaxWorkers = 1024;

    explicit EchoWorkers(Answer answer) : answer_(std::move(answer)) {}
    void submit(RequestHeader request);

private:
    void serve();

    Answer answer_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<RequestHeader> requests_;
    std::size_t workers_ = 0;
    std::size_t idle_ = 0;
};

} // namespace platform::icmp_helper
