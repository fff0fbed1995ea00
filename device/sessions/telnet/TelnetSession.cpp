#include "device/sessions/telnet/TelnetSession.h"

#include "device/shell/net/HostResolution.h"
#include "platform/net/InterfaceZone.h"

#include <chrono>
#include <new>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A host that never answers must not keep the run for the minutes a system connect may take.
constexpr auto kConnectTimeout = 20s;
// The status line " connected" stays a moment before the first data can replace the view.
constexpr auto kPauseAfterConnect = 90ms;
constexpr auto kWaitSlice = 10ms;

// Sleeps for `span` in short slices; false as soon as the run is stopped.
bool pause(TelnetSession& session, std::chrono::milliseconds span)
{
    for (auto left = span; left > 0ms; left -= kWaitSlice) {
        if (session.interrupt.raised())
            return false;
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kWaitSlice)));
    }
    return !session.interrupt.raised();
}

bool waitForWindow(TelnetSession& session)
{
    while (!session.windowReady.load()) {
        if (session.interrupt.raised())
            return false;
        std::this_thread::sleep_for(kWaitSlice);
    }
    return true;
}

// The connected socket, or nothing with the failure text set ("" when the user is told nothing).
std::unique_ptr<platform::TcpConnection> connectTo(TelnetSession& session)
{
    std::unique_ptr<platform::TcpConnection> socket;
    try {
        socket = std::make_unique<platform::TcpConnection>();
    } catch (const std::bad_alloc&) {
        session.failureText = "Could not create new socket";
        return nullptr;
    }
    if (!socket->create())
        return nullptr;
    const std::optional<HostAddress> address = telnetTargetHostAddress(session.host, hostResolver());
    // The port goes on the wire as 16 bits, as the socket layer's port conversion leaves it.
    const auto port = static_cast<std::uint16_t>(session.port);
    if (address && address->isIPv4() && socket->connect(address->ipv4Value(), port, kConnectTimeout))
        return socket;
    if (address && address->isIPv6()) {
        // The IPv4 socket cannot reach it; an IPv6 one takes its place.
        const auto scope = address->zone().empty() ? std::optional<std::uint32_t>(0)
                                                   : platform::scopeIdOfZone(address->zone());
        if (scope && socket->createIPv6() && socket->connect6(address->ipv6Bytes(), *scope, port, kConnectTimeout))
            return socket;
    }
    session.failureText = "Could not connect";
    return nullptr;
}

bool connectionOver(TelnetSession& session)
{
    return session.stop.test() || !session.socket || !session.socket->isValid();
}

} // namespace

void runTelnetSession(TelnetSession& session)
{
    if (!waitForWindow(session))
        return;
    session.state = kTelnetConnecting;
    if (!session.tellWindow(WM_TELNET_STATUS))
        return;
    session.connected = connectTo(session);
    if (session.interrupt.raised())
        return;
    if (session.connected)
        session.state = kTelnetConnected;
    if (!session.tellWindow(WM_TELNET_CONNECT))
        return;
    if (session.socket && !pause(session, kPauseAfterConnect))
        return;
    while (!connectionOver(session)) {
        const long received = session.socket->receive(session.receiveBuffer.data(), session.receiveBuffer.size());
        session.bytesReceived = received;
        if (received <= 0)
            break; // the server closed the connection, or it failed: either way it is over
        if (!session.tellWindow(WM_TELNET_DATA))
            return;
    }
    if (session.interrupt.raised())
        return;
    session.state = kTelnetDisconnected;
    session.tellWindow(WM_TELNET_STATUS);
}
