#pragma once

#include "device/sessions/TelnetSession.h"

#include <memory>
#include <thread>

// The receiving worker of one Telnet window run. It asks the window to connect, then waits for
// data and hands every received block to the window, waiting until it has been handled. When the
// connection is over (the server closed it, a receive failed, the socket is gone, or the stop
// signal came) it sets the state to disconnected, reports that once and ends.
class TelnetReceiveThread {
public:
    TelnetReceiveThread() = default;
    ~TelnetReceiveThread();
    TelnetReceiveThread(const TelnetReceiveThread&) = delete;
    TelnetReceiveThread& operator=(const TelnetReceiveThread&) = delete;

    // Starts the worker for `session`; false when no thread could be started.
    bool start(std::shared_ptr<TelnetSession> session);
    // Ends the worker and joins it: sets the stop signal, answers a pending hand-off with "end"
    // and shuts the socket down so that a waiting receive returns. The socket stays with the
    // session, for its owner to close once nobody uses it.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    static void work(const std::shared_ptr<TelnetSession>& session);

    std::shared_ptr<TelnetSession> session_;
    std::thread thread_;
};
