#include "platform/net/DatagramSocket.h"

#include "platform/base/PollDeadline.h"
#include "platform/base/SocketAddress6.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

sockaddr_in socketAddress(DatagramPeer peer)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = peer.address;
    address.sin_port = htons(peer.port);
    return address;
}

} // namespace

DatagramSocket::~DatagramSocket()
{
    close();
}

DatagramSocket::DatagramSocket(DatagramSocket&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{
}

DatagramSocket& DatagramSocket::operator=(DatagramSocket&& other) noexcept
{
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

bool DatagramSocket::open(std::uint32_t address, std::uint16_t port)
{
    close();
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    DatagramPeer peer;
    peer.address = address;
    peer.port = port;
    const sockaddr_in local = socketAddress(peer);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(descriptor);
        return false;
    }
    descriptor_ = descriptor;
    return true;
}

bool DatagramSocket::openIPv6()
{
    close();
    const int descriptor = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    local.sin6_addr = in6addr_any;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(descriptor);
        return false;
    }
    descriptor_ = descriptor;
    return true;
}

void DatagramSocket::close()
{
    if (descriptor_ >= 0)
        ::close(std::exchange(descriptor_, -1));
}

std::uint16_t DatagramSocket::localPort() const
{
    if (descriptor_ < 0)
        return 0;
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port)
                                       : ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
}

bool DatagramSocket::sendTo(std::span<const std::uint8_t> bytes, DatagramPeer to)
{
    if (descriptor_ < 0)
        return false;
    sockaddr_storage remote{};
    socklen_t remoteLength = 0;
    if (to.ipv6) {
        *reinterpret_cast<sockaddr_in6*>(&remote) = ipv6SocketAddress(to.address6, to.scopeId, to.port);
        remoteLength = sizeof(sockaddr_in6);
    } else {
        *reinterpret_cast<sockaddr_in*>(&remote) = socketAddress(to);
        remoteLength = sizeof(sockaddr_in);
    }
    ssize_t sent = -1;
    do {
        sent = ::sendto(descriptor_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&remote),
                        remoteLength);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 && static_cast<std::size_t>(sent) == bytes.size();
}

DatagramSocket::Received DatagramSocket::receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout)
{
    Received received;
    if (descriptor_ < 0)
        return received;
    switch (waitForEvents(descriptor_, POLLIN, WaitClock::now() + timeout)) {
    case WaitResult::Ready:
        break;
    case WaitResult::TimedOut:
        received.outcome = Wait::TimedOut;
        return received;
    case WaitResult::Interrupted:
        received.outcome = Wait::Interrupted;
        return received;
    case WaitResult::Failed:
        return received;
    }
    sockaddr_storage remote{};
    socklen_t remoteLength = sizeof remote;
    ssize_t got = -1;
    do {
        got = ::recvfrom(descriptor_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&remote),
                         &remoteLength);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // An ICMP error from an earlier send (nothing listens there) is reported on the next
        // receive; it is not a datagram and not the end of the socket either.
        received.outcome = (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNREFUSED) ? Wait::TimedOut
                                                                                             : Wait::Failed;
        return received;
    }
    received.outcome = Wait::Datagram;
    received.size = static_cast<std::size_t>(got);
    if (remote.ss_family == AF_INET6) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(&remote);
        received.from.ipv6 = true;
        std::memcpy(received.from.address6.data(), &address->sin6_addr, received.from.address6.size());
        received.from.port = ntohs(address->sin6_port);
        received.from.scopeId = address->sin6_scope_id;
    } else {
        const auto* address = reinterpret_cast<const sockaddr_in*>(&remote);
        received.from.address = address->sin_addr.s_addr;
        received.from.port = ntohs(address->sin_port);
    }
    return received;
}

} // namespace platform
