// The platform layer's one wait: deadline, readiness and the worker's interrupt.
#include "platform/base/PollDeadline.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using namespace std::chrono_literals;
using interrupt_test::Clock;
using platform::WaitResult;

namespace {

// Both ends of a local stream; nothing leaves the process.
class SocketPair {
public:
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_); }
    ~SocketPair()
    {
        ::close(ends_[0]);
        ::close(ends_[1]);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    int reader() const { return ends_[0]; }
    void writeOneByte() const { ASSERT_EQ(::write(ends_[1], "x", 1), 1); }

private:
    int ends_[2] = {-1, -1};
};

TEST(WaitForEvents, WithoutAnInterruptWaitsForTheDescriptorOrTheDeadline)
{
    struct Case {
        const char* what;
        bool dataWaiting;
        std::chrono::milliseconds deadlineIn;
        WaitResult expected;
    };
    const Case cases[] = {
        {"data already there", true, 3000ms, WaitResult::Ready},
        {"data there, deadline already past", true, -5ms, WaitResult::Ready},
        {"nothing before the deadline", false, 50ms, WaitResult::TimedOut},
        {"nothing, deadline already past", false, -5ms, WaitResult::TimedOut},
    };
    for (const auto& c : cases) {
        SocketPair pair;
        if (c.dataWaiting)
            pair.writeOneByte();
        short revents = 0;
        const auto start = Clock::now();
        const auto deadline = start + c.deadlineIn;
        EXPECT_EQ(platform::waitForEvents(pair.reader(), POLLIN, deadline, &revents), c.expected) << c.what;
        const auto end = Clock::now();
        if (c.expected == WaitResult::Ready) {
            EXPECT_TRUE(revents & POLLIN) << c.what;
        } else {
            EXPECT_GE(end, deadline) << c.what;
            EXPECT_LT(end - start, interrupt_test::kPromptly) << c.what;
        }
    }
}

TEST(WaitForEvents, AnInterruptEndsTheWaitAtOnce)
{
    SocketPair quiet;
    const auto waitLong = [&] { return platform::waitForEvents(quiet.reader(), POLLIN, Clock::now() + 3s); };
    const auto waitWithoutDeadline = [&] { return platform::waitForEvents(quiet.reader(), POLLIN, platform::kNoDeadline); };

    for (const auto& ended : {interrupt_test::raisedBefore(waitLong), interrupt_test::raisedWhileWaiting(waitLong)}) {
        EXPECT_EQ(ended.result, WaitResult::Interrupted);
        EXPECT_LT(ended.took, interrupt_test::kPromptly);
    }
    const auto endless = interrupt_test::raisedWhileWaiting(waitWithoutDeadline);
    EXPECT_EQ(endless.result, WaitResult::Interrupted);
}

TEST(WaitForEvents, ARaisedInterruptWinsOverAReadyDescriptor)
{
    SocketPair pair;
    pair.writeOneByte();
    const auto ended
        = interrupt_test::raisedBefore([&] { return platform::waitForEvents(pair.reader(), POLLIN, Clock::now() + 3s); });
    EXPECT_EQ(ended.result, WaitResult::Interrupted);
}

// The pause between rounds: it lasts until its deadline, and Stop's interrupt ends it at once.
TEST(PauseUntil, LastsUntilTheDeadlineUnlessInterrupted)
{
    const auto deadline = Clock::now() + 50ms;
    EXPECT_TRUE(platform::pauseUntil(deadline));
    EXPECT_GE(Clock::now(), deadline);

    const auto pauseLong = [] { return platform::pauseUntil(Clock::now() + interrupt_test::kLongWait); };
    for (const auto& ended : {interrupt_test::raisedBefore(pauseLong), interrupt_test::raisedWhileWaiting(pauseLong)}) {
        EXPECT_FALSE(ended.result);
        EXPECT_LT(ended.took, interrupt_test::kPromptly);
    }
}

} // namespace
