/*
 * Runs the receiving side of a Telnet window on its own thread, in step with that window. The
 * worker waits for the window to be ready, has it connect, then alternates between a blocking
 * receive and a request that lasts until the block is handled. stop() breaks each of these waits
 * before it joins.
 */
#include "device/sessions/TelnetReceiveThread.h"

#include "platform/ThreadName.h"
#include <chrono>
#include <system_error>

namespace {

constexpr std::chrono::milliseconds kWindowCheckInterval{10};

bool connectionOver(TelnetSession& session)
{
    return session.stop.test() || !session.socket || !session.socket->isValid();
}

} // namespace

TelnetReceiveThread::~TelnetReceiveThread()
{
    stop();
}

bool TelnetReceiveThread::start(std::shared_ptr<TelnetSession> session)
{
    // An earlier worker must be joined first, because assigning to a std::thread that is still
    // joinable ends the program.
    stop();
    session_ = std::move(session);
    try {
        // The thread holds its own shared pointer, so the session outlives the worker's last use
        // of it.
        thread_ = std::thread([session = session_] { work(session); });
        platform::nameThread(thread_, "sondel-telnet");
    } catch (const std::system_error&) {
        session_.reset();
        return false;
    }
    return true;
}

void TelnetReceiveThread::stop()
{
    if (!thread_.joinable())
        return;
    // The signal is set before the waits are broken, so that a worker woken by them finds it.
    session_->stop.set();
    session_->window->cancel();
    // Only this thread replaces the socket, and the worker never does: reading it here is safe.
    if (session_->socket)
        session_->socket->shutdown();
    thread_.join();
    session_.reset();
}

void TelnetReceiveThread::work(const std::shared_ptr<TelnetSession>& session)
{
    using platform::StepChannel;
    while (!session->windowReady.load()) {
        if (session->window->cancelled())
            return;
        std::this_thread::sleep_for(kWindowCheckInterval);
    }
    if (session->window->request(WM_TELNET_CONNECT) == StepChannel::kEnd)
        return;
    while (!connectionOver(*session)) {
        const long received = session->socket->receive(session->receiveBuffer.data(), session->receiveBuffer.size());
        session->bytesReceived = received;
        if (received <= 0)
            break; // the server closed the connection, or it failed: either way it is over
        if (session->window->request(WM_TELNET_DATA) == StepChannel::kEnd)
            return;
    }
    // The state is stored before the request, so the window reads the new one while it handles the
    // message.
    session->state = kTelnetDisconnected;
    session->window->request(WM_TELNET_STATUS);
}
