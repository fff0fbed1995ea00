// The TCP connection of the platform layer, over loopback only.
#include "platform/net/TcpConnection.h"
#include "platform/base/WinsockErrors.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cerrno>
#include <memory>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A client connected over loopback to the end a listener accepted.
struct LoopbackConnection {
    bool open()
    {
        listener = platform::TcpListener::onLoopback();
        if (!listener || !client.create() || !client.connect(kLoopback, listener->port(), 2s))
            return false;
        server = listener->accept(2s);
        return server != nullptr;
    }

    std::unique_ptr<platform::TcpListener> listener;
    platform::TcpConnection client;
    std::unique_ptr<platform::TcpConnection> server;
};

TEST(TcpConnection, ClosedPortIsRefusedWithTheSocketLayersNumber)
{
    platform::TcpConnection connection;
    ASSERT_TRUE(connection.create());
    EXPECT_FALSE(connection.connect(kLoopback, platform::closedLoopbackPort(), 2s));
    EXPECT_EQ(connection.lastError(), platform::wsa::kConnectionRefused);
}

TEST(TcpConnection, SendsReceivesAndSeesThePeerClose)
{
    LoopbackConnection connection;
    ASSERT_TRUE(connection.open());
    auto& client = connection.client;
    auto& server = connection.server;

    ASSERT_TRUE(client.send("ls\r\n"));
    char buffer[16];
    EXPECT_EQ(server->receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "ls\r\n");

    server->close();
    EXPECT_EQ(client.receive(buffer, sizeof buffer), 0);
}

TEST(TcpConnection, ShutdownWakesAWaitingReceive)
{
    LoopbackConnection connection;
    ASSERT_TRUE(connection.open());
    auto& client = connection.client;

    long received = -2;
    std::thread receiver([&] {
        char buffer[16];
        received = client.receive(buffer, sizeof buffer);
    });
    std::this_thread::sleep_for(50ms);
    client.shutdown();
    receiver.join();
    EXPECT_EQ(received, 0);
}

TEST(TcpConnection, TheThreadsInterruptEndsAReceiveFromAQuietPeer)
{
    LoopbackConnection connection;
    ASSERT_TRUE(connection.open());
    auto& client = connection.client;
    auto& quietPeer = connection.server;

    const auto receive = [&] {
        char buffer[16];
        return client.receive(buffer, sizeof buffer);
    };
    for (const auto& ended : {interrupt_test::raisedBefore(receive), interrupt_test::raisedWhileWaiting(receive)}) {
        EXPECT_EQ(ended.result, -1);
        EXPECT_LT(ended.took, interrupt_test::kPromptly);
    }
    EXPECT_EQ(client.lastError(), platform::wsa::kInterrupted);

    // The connection itself is still whole: a thread without a raised interrupt reads on.
    ASSERT_TRUE(quietPeer->send("y"));
    EXPECT_EQ(receive(), 1);
}

TEST(WinsockErrors, MessagesShowTheSocketLayersNumbers)
{
    EXPECT_EQ(platform::winsockErrorFromErrno(EINVAL), 10022);
    EXPECT_EQ(platform::winsockErrorFromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(platform::winsockErrorFromErrno(ECONNREFUSED), 10061);
    EXPECT_EQ(platform::winsockErrorFromErrno(EHOSTUNREACH), 10065);
    EXPECT_EQ(platform::winsockErrorFromErrno(ENETUNREACH), 10051);
    EXPECT_EQ(platform::winsockErrorFromErrno(ECONNRESET), 10054);
}

TEST(TcpListener, AcceptGivesUpAfterItsTimeout)
{
    const auto listener = platform::TcpListener::onLoopback();
    ASSERT_NE(listener, nullptr);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(listener->accept(50ms), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 40ms);
}

} // namespace

TEST(DataListener, AnIPv6DataConnectionIsTakenOnlyFromTheExpectedPeer)
{
    platform::StreamAddress loopback6;
    loopback6.ipv6 = true;
    loopback6.ipv6Bytes[15] = 1; // ::1
    platform::StreamAddress elsewhere = loopback6;
    elsewhere.ipv6Bytes = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}; // 2001:db8::9
    for (const bool expected : {true, false}) {
        platform::DataListener listener;
        ASSERT_EQ(listener.open(loopback6, 4), platform::DataListener::Failure::None);
        ASSERT_NE(listener.port(), 0);
        platform::TcpConnection client;
        ASSERT_TRUE(client.createIPv6());
        ASSERT_TRUE(client.connect6(loopback6.ipv6Bytes, 0, listener.port(), 2s));
        EXPECT_EQ(client.localStreamAddress(), loopback6);
        EXPECT_EQ(client.peerStreamAddress(), loopback6);
        // The kernel has taken the connection already: only the peer check decides.
        const auto accepted =
            listener.acceptFrom(expected ? loopback6 : elsewhere, platform::WaitClock::now() + 300ms);
        EXPECT_EQ(accepted.connection != nullptr, expected) << (expected ? "from ::1" : "while 2001:db8::9 is expected");
        EXPECT_EQ(accepted.strangerRefused, !expected) << "a stranger's connection is told from none at all";
    }
}
