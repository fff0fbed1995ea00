// The UDP socket of the platform layer, over loopback only.
#include "platform/DatagramSocket.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <chrono>
#include <cstdint>

using namespace std::chrono_literals;
using Wait = platform::DatagramSocket::Wait;

namespace {

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

TEST(DatagramSocket, ReceivesWhatASecondSocketSendsOverLoopback)
{
    platform::DatagramSocket receiver;
    platform::DatagramSocket sender;
    ASSERT_TRUE(receiver.open(kLoopback));
    ASSERT_TRUE(sender.open(kLoopback));
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};
    ASSERT_TRUE(sender.sendTo(bytes, {kLoopback, receiver.localPort()}));

    std::array<std::uint8_t, 2> small{};
    const auto received = receiver.receive(small, 2s);
    EXPECT_EQ(received.outcome, Wait::Datagram);
    EXPECT_EQ(received.size, small.size()); // cut to the buffer
    EXPECT_EQ(received.from, (platform::DatagramPeer{kLoopback, sender.localPort()}));
    EXPECT_EQ(small, (std::array<std::uint8_t, 2>{1, 2}));
}

TEST(DatagramSocket, AQuietSocketTimesOutOrIsInterrupted)
{
    platform::DatagramSocket quiet;
    ASSERT_TRUE(quiet.open(kLoopback));
    std::array<std::uint8_t, 16> buffer{};

    const auto before = interrupt_test::Clock::now();
    EXPECT_EQ(quiet.receive(buffer, 50ms).outcome, Wait::TimedOut);
    EXPECT_GE(interrupt_test::Clock::now() - before, 50ms);

    const auto receive = [&] { return quiet.receive(buffer, interrupt_test::kLongWait).outcome; };
    for (const auto& ended : {interrupt_test::raisedBefore(receive), interrupt_test::raisedWhileWaiting(receive)}) {
        EXPECT_EQ(ended.result, Wait::Interrupted);
        EXPECT_LT(ended.took, interrupt_test::kPromptly);
    }
}

TEST(DatagramSocket, AClosedSocketFails)
{
    platform::DatagramSocket closed;
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(closed.receive(buffer, 10ms).outcome, Wait::Failed);
    EXPECT_FALSE(closed.sendTo(buffer, {kLoopback, 9}));
    EXPECT_EQ(closed.localPort(), 0);
}

} // namespace
