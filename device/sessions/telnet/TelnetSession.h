#pragma once

#include "device/sessions/telnet/TelnetTexts.h"
#include "device/shell/run/WorkerRun.h"
#include "platform/net/TcpConnection.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>

// What a Telnet window run shares with its receiving worker. Each run has its own, so a worker
// that is still ending never sees the next run's connection.
//
// The worker connects and receives; the window answers negotiation, shows text and sends what is
// typed. The window owns `socket` from the moment it takes the connected one over; the worker
// writes the receive buffer and its count only while the window is not handling a block. The
// channel's waiting is the only lock.
struct TelnetSession : JobControl {
    static constexpr std::size_t kReceiveBufferSize = 1024;

    std::string host;
    int port = 0;
    // Set by the window once it has been painted: the connecting status must be seen.
    std::atomic<bool> windowReady{false};
    std::atomic<int> state{kTelnetDisconnected};
    // The connect's outcome, handed over with WM_TELNET_CONNECT: the connected socket, or the
    // text to tell the user.
    std::unique_ptr<platform::TcpConnection> connected;
    std::string failureText;
    std::unique_ptr<platform::TcpConnection> socket;
    std::array<char, kReceiveBufferSize> receiveBuffer{};
    long bytesReceived = 0;
};

// Worker thread: the whole connection of one window run. It waits for the window to be on the
// screen, reports " connecting...", connects (resolving the host, waiting a bounded time),
// hands the outcome over, and then every received block until the server closes the
// connection, a receive fails or the run is stopped; a connection that ends by itself is
// reported once as disconnected.
void runTelnetSession(TelnetSession& session);
