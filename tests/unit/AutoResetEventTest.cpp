/*
 * Checks that an event which has been set releases one waiter only: a successful test() or wait()
 * uses up the signal, so the next call fails.
 */
#include "platform/base/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

TEST(AutoResetEvent, ZeroWaitTestConsumesTheSignal)
{
    platform::AutoResetEvent event;
    EXPECT_FALSE(event.test());
    event.set();
    EXPECT_TRUE(event.test());
    EXPECT_FALSE(event.test());
}

TEST(AutoResetEvent, TimedWaitReleasesOnSetFromAnotherThread)
{
    platform::AutoResetEvent event;
    std::thread setter([&] { std::this_thread::sleep_for(20ms); event.set(); });
    EXPECT_TRUE(event.wait(5000ms));
    setter.join();
    EXPECT_FALSE(event.wait(10ms));
}
