#pragma once

#include "platform/net/TcpConnection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A TCP server on 127.0.0.1 for the Telnet window to connect to: it accepts one connection,
// sends its greeting, and collects everything the window sends until either side closes.
class TelnetTestPeer {
public:
    explicit TelnetTestPeer(std::string greeting = {});
    ~TelnetTestPeer();

    std::uint16_t port() const;
    // Everything received so far.
    std::string received() const;
    bool connected() const;
    // True once the window's side of the connection has closed.
    bool sawClose() const;
    // Sends more bytes to the window; false before a connection or after a failure.
    bool send(const std::string& bytes);
    // Closes the connection from the server's side.
    void close();
    // Waits for the next connection on the same port (for a window that runs again).
    void serveAgain(std::string greeting = {});

private:
    void serve(std::string greeting);
    void join();

    std::unique_ptr<platform::TcpListener> listener_;
    mutable std::mutex mutex_;
    std::shared_ptr<platform::TcpConnection> connection_;
    std::string received_;
    bool sawClose_ = false;
    std::thread thread_;
};
