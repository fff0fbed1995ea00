// The UDP socket of the platform layer, over loopback only.
#include "platform/net/DatagramSocket.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <chrono>
#include <cstdint>

using namespace std::chrono_literals;
using Wait = platform::DatagramSocket::Wait;

namespace {

// In network byte order, the form in which the sockets and peers below hold an address.
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

TEST(DatagramSocket, ReceivesWhatASecondSocketSendsOverLoopback)
{
    platform::DatagramSocket receiver;
    platform::DatagramSocket sender;
    ASSERT_TRUE(receiver.open(kLoopback));
    ASSERT_TRUE(sender.open(kLoopback));
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};
    // No port was asked for when opening, so the one the receiver got has to be read back from
    // localPort().
    ASSERT_TRUE(sender.sendTo(bytes, {kLoopback, receiver.localPort()}));

    // One byte smaller than the datagram sent. The size reported is the 2 bytes stored, not the 3
    // that were sent.
    std::array<std::uint8_t, 2> small{};
    const auto received = receiver.receive(small, 2s);
    EXPECT_EQ(received.outcome, Wait::Datagram);
    EXPECT_EQ(received.size, small.size()); // cut to the buffer
    platform::DatagramPeer expected;
    expected.address = kLoopback;
    expected.port = sender.localPort();
    EXPECT_EQ(received.from, expected);
    EXPECT_EQ(small, (std::array<std::uint8_t, 2>{1, 2}));
}

TEST(DatagramSocket, IPv6SocketsSendAndReceiveOverIPv6Loopback)
{
    platform::DatagramSocket receiver;
    platform::DatagramSocket sender;
    ASSERT_TRUE(receiver.openIPv6());
    ASSERT_TRUE(sender.openIPv6());
    // A socket that is not open reports port 0, so this has to hold before the port is used as a
    // destination.
    ASSERT_NE(receiver.localPort(), 0);
    platform::DatagramPeer to;
    to.ipv6 = true;
    to.address6[15] = 1; // ::1
    to.port = receiver.localPort();
    const std::array<std::uint8_t, 3> bytes{4, 5, 6};
    ASSERT_TRUE(sender.sendTo(bytes, to));

    std::array<std::uint8_t, 8> buffer{};
    const auto received = receiver.receive(buffer, 2s);
    EXPECT_EQ(received.outcome, Wait::Datagram);
    EXPECT_EQ(received.size, bytes.size());
    // Both sockets are on the same host, so the sender differs from the destination only in its
    // port.
    platform::DatagramPeer expected = to;
    expected.port = sender.localPort();
    EXPECT_EQ(received.from, expected) << "the sender as an IPv6 peer, to be told apart by its address and port";
}

TEST(DatagramSocket, AQuietSocketTimesOutOrIsInterrupted)
{
    platform::DatagramSocket quiet;
    ASSERT_TRUE(quiet.open(kLoopback));
    std::array<std::uint8_t, 16> buffer{};

    const auto before = interrupt_test::Clock::now();
    EXPECT_EQ(quiet.receive(buffer, 50ms).outcome, Wait::TimedOut);
    // The wait must not end early: a return before the full 50 ms fails, while a late one is
    // accepted.
    EXPECT_GE(interrupt_test::Clock::now() - before, 50ms);

    // The same receive is tried with the interrupt raised before the wait starts and again while
    // it is under way. The bound on the time taken shows that the interrupt ended the wait and not
    // the long timeout.
    const auto receive = [&] { return quiet.receive(buffer, interrupt_test::kLongWait).outcome; };
    for (const auto& ended : {interrupt_test::raisedBefore(receive), interrupt_test::raisedWhileWaiting(receive)}) {
        EXPECT_EQ(ended.result, Wait::Interrupted);
        EXPECT_LT(ended.took, interrupt_test::kPromptly);
    }
}

TEST(DatagramSocket, AClosedSocketFails)
{
    // Never opened, which counts as closed: receiving and sending report failure through their
    // results, and the port is 0.
    platform::DatagramSocket closed;
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(closed.receive(buffer, 10ms).outcome, Wait::Failed);
    EXPECT_FALSE(closed.sendTo(buffer, {kLoopback, 9}));
    EXPECT_EQ(closed.localPort(), 0);
}

} // namespace
