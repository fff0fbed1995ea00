#include "device/info/MibAgentSocket.h"

#include "device/shell/net/HostResolution.h"
#include "platform/net/InterfaceZone.h"
#include "platform/net/Resolver.h"

#include <algorithm>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The largest datagram UDP can carry: no answer is cut, and none is read past.
constexpr std::size_t kReceiveBufferSize = 65535;
// A stop signal set without the run's interrupt is still seen this soon while the engine waits.
constexpr std::chrono::milliseconds kStopSlice{20};

} // namespace

void MibAgentSocket::open()
{
    buffer_.assign(kReceiveBufferSize, 0);
    socket_.open();
}

bool MibAgentSocket::send(std::span<const std::uint8_t> request)
{
    // An IPv6 agent, given as an address or by a name with only IPv6 addresses, is asked
    // from an IPv6 socket of its own; every other host as before: dotted text, else the
    // resolver's first IPv4 address.
    const auto dottedOrResolved = [](const std::string& text) -> std::optional<std::uint32_t> {
        const std::uint32_t dotted = platform::inetAddr(text);
        return dotted != platform::kInAddrNone ? std::optional(dotted) : hostResolver().firstIPv4(text);
    };
    const std::optional<HostAddress> address = hostAddressOf(job_.hostText, dottedOrResolved, hostResolver());
    if (!address) {
        agent_.reset();
        return false;
    }
    if (address->isIPv6())
        return sendToIPv6(request, *address);
    agent_ = platform::DatagramPeer{};
    agent_->address = address->ipv4Value();
    agent_->port = job_.agentPort;
    return socket_.sendTo(request, *agent_);
}

MibAgentSocket::Outcome MibAgentSocket::receive(Clock::time_point deadline, std::vector<std::uint8_t>& datagram)
{
    for (;;) {
        if (job_.stop.test())
            return Outcome::Stopped;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Outcome::TimedOut;
        // Only the socket of the agent's family can bring its answer.
        platform::DatagramSocket& socket = agent_ && agent_->ipv6 ? socket6_ : socket_;
        const auto received = socket.receive(buffer_, std::min(left, kStopSlice));
        if (received.outcome == platform::DatagramSocket::Wait::Interrupted)
            return Outcome::Stopped;
        if (received.outcome == platform::DatagramSocket::Wait::Failed) {
            // A socket that cannot receive will not recover; the time left is waited out
            // all the same, so the run ends when it would have without an answer.
            std::this_thread::sleep_for(std::min(left, kStopSlice));
            continue;
        }
        if (received.outcome == platform::DatagramSocket::Wait::Datagram && agent_ && received.from == *agent_) {
            datagram.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(received.size));
            return Outcome::Datagram;
        }
    }
}

bool MibAgentSocket::sendToIPv6(std::span<const std::uint8_t> request, const HostAddress& address)
{
    const auto scope = address.zone().empty() ? std::optional<std::uint32_t>(0)
                                              : platform::scopeIdOfZone(address.zone());
    if (!scope || (!socket6_.isOpen() && !socket6_.openIPv6())) {
        agent_.reset();
        return false;
    }
    agent_ = platform::DatagramPeer{};
    agent_->ipv6 = true;
    agent_->address6 = address.ipv6Bytes();
    agent_->scopeId = *scope;
    agent_->port = job_.agentPort;
    return socket6_.sendTo(request, *agent_);
}
