#pragma once

#include "device/shell/SteppedRun.h"
#include "device/sessions/TelnetTexts.h"
#include "platform/AutoResetEvent.h"
#include "platform/StepChannel.h"
#include "platform/TcpConnection.h"

#include <array>
#include <atomic>
#include <memory>

// The Telnet window's private messages. The terminal text posts WM_TELNET_SEND; the receiving
// worker hands the other three to the window through the session's channel and waits for them.
inline constexpr int WM_TELNET_SEND = WM_USER + 16;
inline constexpr int WM_TELNET_CONNECT = WM_USER + 17;
inline constexpr int WM_TELNET_DATA = WM_USER + 18;
inline constexpr int WM_TELNET_STATUS = WM_USER + 19;

// What a Telnet window run shares with its receiving worker. Each run has its own, so a worker
// that is still ending never sees the next run's connection.
//
// The worker writes the receive buffer and its count only while the window is not handling a
// block, and the window replaces or drops the socket only while the worker waits for a hand-off
// or after it has been joined: the channel's waiting is the only lock.
struct TelnetSession {
    static constexpr std::size_t kReceiveBufferSize = 1024;

    // The way to the window: set, and the window ready, before the worker starts asking.
    std::shared_ptr<platform::StepChannel> window;
    std::atomic<bool> windowReady{false};
    std::unique_ptr<platform::TcpConnection> socket;
    std::array<char, kReceiveBufferSize> receiveBuffer{};
    long bytesReceived = 0;
    std::atomic<int> state{kTelnetDisconnected};
    platform::AutoResetEvent stop;
};
