#pragma once

#include "platform/base/PollDeadline.h"
#include "platform/net/TlsClient.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One end of a stream connection, of either family, as the kernel names it.
struct StreamAddress {
    bool ipv6 = false;
    std::uint32_t ipv4 = 0;                 // network byte order
    std::array<std::uint8_t, 16> ipv6Bytes{};
    std::uint32_t scopeId = 0; // the interface of a link-local IPv6 address; 0 for any other

    bool operator==(const StreamAddress&) const = default;
};

// One TCP stream connection with blocking sends and receives, standing in for the handheld's
// socket object. Errors are kept as the socket layer's numbers (WinsockErrors.h).
//
// Threads: one thread may receive while another sends or calls shutdown(); close() and the
// destructor must wait until no other thread uses the connection.
class TcpConnection {
public:
    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Creates the stream socket, bound to any local address and port 0.
    bool create();
    // Connects to an IPv4 address (network byte order) and port, waiting at most `timeout`,
    // so that a host that never answers cannot hold the caller for minutes. The thread's
    // interrupt (Interrupt.h) ends the wait with wsa::kInterrupted.
    bool connect(std::uint32_t addressNetworkOrder, std::uint16_t port, std::chrono::milliseconds timeout);
    // The same two for IPv6: a stream socket bound to any local IPv6 address and port 0, and a
    // connect to an IPv6 address (16 bytes) on the link `scopeId` names (0 for none).
    bool createIPv6();
    bool connect6(const std::array<std::uint8_t, 16>& address, std::uint32_t scopeId, std::uint16_t port,
                  std::chrono::milliseconds timeout);
    // Sends every byte, however many calls that takes.
    bool send(std::string_view bytes);
    // Waits as long as it takes for data: the count received, 0 when the peer closed the
    // connection or it was shut down, -1 on failure, and -1 with wsa::kInterrupted when the
    // thread's interrupt ends the wait.
    long receive(char* buffer, std::size_t capacity);
    // The same, giving up at `deadline` with -1 and wsa::kTimedOut.
    long receive(char* buffer, std::size_t capacity, WaitClock::time_point deadline);
    // The connection's own address and its peer's; nothing when the socket cannot say.
    std::optional<StreamAddress> localStreamAddress() const;
    std::optional<StreamAddress> peerStreamAddress() const;
    // Ends both directions; a receive waiting in another thread returns at once.
    void shutdown();
    // Tells a TLS peer that nothing more comes, then closes.
    void close();

    // Puts TLS over the connection: from then on send and receive carry protected bytes. The
    // handshake is waited for until `deadline`; when it does not complete, the connection is
    // of no further use: the caller closes it.
    TlsHandshake startTls(TlsClientContext& context, const std::string& host, TlsLink::Role role,
                          WaitClock::time_point deadline);
    bool isProtected() const { return tls_ != nullptr; }

    bool isValid() const { return fd_ >= 0; }
    int lastError() const { return lastError_.load(); }

private:
    friend class TcpListener;
    friend class DataListener;
    explicit TcpConnection(int fd) : fd_(fd) {}
    bool fail();
    bool connectTo(const void* target, unsigned targetLength, std::chrono::milliseconds timeout);

    int fd_ = -1;
    std::atomic<int> lastError_{0};
    std::unique_ptr<TlsLink> tls_;
};

// A listening socket on the loopback address with a port of the system's choosing, for the
// loopback peers of tests and benchmarks: nothing it accepts comes from outside this machine.
class TcpListener {
public:
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    ~TcpListener();

    // nullptr when no socket could be made to listen.
    static std::unique_ptr<TcpListener> onLoopback();

    std::uint16_t port() const { return port_; }
    // The next connection, or nullptr when none comes within `timeout`.
    std::unique_ptr<TcpConnection> accept(std::chrono::milliseconds timeout);

private:
    TcpListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}

    int fd_;
    std::uint16_t port_;
};

// The listening socket of an FTP data connection: bound to the address the control connection
// uses, on a port of the system's choosing; the server connects to it.
class DataListener {
public:
    // Which step of opening failed, for the status the client keeps.
    enum class Failure { None, Socket, Listen, LocalPort };

    DataListener() = default;
    ~DataListener();
    DataListener(const DataListener&) = delete;
    DataListener& operator=(const DataListener&) = delete;

    // On a local address of either family.
    Failure open(const StreamAddress& local, int backlog);
    std::uint16_t port() const { return port_; }
    // What a wait for the server's connection brought: the connection, or nothing, and then
    // whether a connection from another address came and was closed.
    struct Accepted {
        std::unique_ptr<TcpConnection> connection;
        bool strangerRefused = false;
    };
    // The first connection before `deadline`, taken only when it comes from `expectedPeer`. One
    // from any other address is closed at once and the wait ends there, so the caller can tell a
    // server that connects from the wrong address from one that does not connect at all. Nothing
    // on time-out, on the thread's interrupt (Interrupt.h) or on failure.
    Accepted acceptFrom(const StreamAddress& expectedPeer, WaitClock::time_point deadline);
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port on which nothing listens right now: one the system just gave out and took back.
std::uint16_t closedLoopbackPort();

} // namespace platform
