/*
 * Carries TCP streams for both ends: TcpConnection makes, connects, reads and writes one stream,
 * while TcpListener and DataListener wait for incoming ones and hand them over as TcpConnection
 * objects. An outgoing connection runs create() or createIPv6(), then the matching connect call,
 * then optionally startTls(), after which send() and receive() go through the TLS link instead of
 * the bare socket. Connecting, plain reads and accepting wait in waitForEvents, so a deadline or
 * the thread's interrupt can end them. A descriptor of -1 means closed, and TcpConnection leaves
 * the reason for a failed connect, send or receive in lastError_ as a Winsock-style code.
 */
#include "platform/net/TcpConnection.h"

#include "platform/base/PollDeadline.h"
#include "platform/base/SocketAddress6.h"
#include "platform/base/WinsockErrors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Reads the flags first and changes only O_NONBLOCK, so the descriptor's other status flags
// survive.
bool setBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    return ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

} // namespace

TcpConnection::~TcpConnection()
{
    close();
}

// Must follow the failed system call directly, since a later call may overwrite errno. It returns
// false so that callers can record the error and leave in one statement.
bool TcpConnection::fail()
{
    lastError_ = winsockErrorFromErrno(errno);
    return false;
}

// Closes what the object held before, so it can be called again for a fresh socket. Port 0 lets
// the kernel choose the local port.
bool TcpConnection::create()
{
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail();
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        // The error is recorded before close(), whose own system calls could change errno.
        fail();
        close();
        return false;
    }
    return true;
}

bool TcpConnection::createIPv6()
{
    close();
    fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return fail();
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        fail();
        close();
        return false;
    }
    return true;
}

// The address is already in network byte order and is stored as it stands; the port comes in host
// order and is converted. Port 80 (0x0050) must lie in memory as the bytes 00 50.
bool TcpConnection::connect(std::uint32_t addressNetworkOrder, std::uint16_t port, std::chrono::milliseconds timeout)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = addressNetworkOrder;
    target.sin_port = htons(port);
    return connectTo(&target, sizeof target, timeout);
}

bool TcpConnection::connect6(const std::array<std::uint8_t, 16>& address, std::uint32_t scopeId, std::uint16_t port,
                             std::chrono::milliseconds timeout)
{
    const sockaddr_in6 target = ipv6SocketAddress(address, scopeId, port);
    return connectTo(&target, sizeof target, timeout);
}

// Shared by both families; the target must be of the family the socket was created with.
bool TcpConnection::connectTo(const void* target, unsigned targetLength, std::chrono::milliseconds timeout)
{
    if (fd_ < 0) {
        lastError_ = wsa::kNotASocket;
        return false;
    }
    // Connecting without blocking and polling bounds the wait; afterwards the socket blocks again.
    if (!setBlocking(fd_, false))
        return fail();
    // A connect that succeeds at once skips the wait. EINPROGRESS means the handshake is under
    // way; another errno is a final failure.
    if (::connect(fd_, static_cast<const sockaddr*>(target), targetLength) != 0) {
        if (errno != EINPROGRESS)
            return fail();
        // The timeout becomes a fixed point in time here: 5000 ms gives a deadline five seconds
        // from now.
        switch (waitForEvents(fd_, POLLOUT, WaitClock::now() + timeout)) {
        case WaitResult::Ready:
            break;
        case WaitResult::TimedOut:
            lastError_ = wsa::kTimedOut;
            return false;
        case WaitResult::Interrupted:
            lastError_ = wsa::kInterrupted;
            return false;
        case WaitResult::Failed:
            return fail();
        }
        // A socket turns writable when the attempt has ended, whether it succeeded or not.
        // SO_ERROR tells which: 0 for connected, otherwise an errno value such as ECONNREFUSED.
        // That value arrives in `error` and not in errno, so fail() would record the wrong thing.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return fail();
        if (error != 0) {
            lastError_ = winsockErrorFromErrno(error);
            return false;
        }
    }
    if (!setBlocking(fd_, true))
        return fail();
    return true;
}

// Needs an open, connected socket. On failure the link is dropped but the descriptor stays open,
// and the caller reads the reason from the returned result, not from lastError_.
TlsHandshake TcpConnection::startTls(TlsClientContext& context, const std::string& host, TlsLink::Role role,
                                     WaitClock::time_point deadline)
{
    if (fd_ < 0) {
        TlsHandshake none;
        none.failure = "the connection is closed";
        return none;
    }
    tls_ = std::make_unique<TlsLink>(context, fd_, role);
    TlsHandshake result = tls_->handshake(host, deadline);
    if (!result.ok)
        tls_.reset(); // half a handshake leaves nothing either side can use: the caller closes
    return result;
}

bool TcpConnection::send(std::string_view bytes)
{
    if (tls_) {
        int error = 0;
        if (tls_->write(bytes, kNoDeadline, error))
            return true;
        // The link hands back its own error code, which is stored without going through errno.
        lastError_ = error;
        return false;
    }
    while (!bytes.empty()) {
        // A peer that has gone must give an error here, not end the program with SIGPIPE.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        // The kernel may take only part of the data: of 10000 bytes with 4096 sent, the loop goes
        // on with the remaining 5904.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

long TcpConnection::receive(char* buffer, std::size_t capacity)
{
    return receive(buffer, capacity, kNoDeadline);
}

// Returns the number of bytes read, which may be fewer than `capacity`, or -1 with lastError_ set.
// On a plain socket, 0 for a non-empty buffer means the peer has ended its side.
long TcpConnection::receive(char* buffer, std::size_t capacity, WaitClock::time_point deadline)
{
    if (fd_ < 0) {
        // poll passes over a negative descriptor, so the wait below would never end.
        lastError_ = wsa::kBadDescriptor;
        return -1;
    }
    if (tls_) {
        int error = 0;
        const long count = tls_->read(buffer, capacity, deadline, error);
        if (count < 0)
            lastError_ = error;
        return count;
    }
    for (;;) {
        // Waiting in poll rather than in recv lets the thread's interrupt end the wait.
        switch (waitForEvents(fd_, POLLIN, deadline)) {
        case WaitResult::Ready:
            break;
        case WaitResult::TimedOut:
            // Without a deadline a timed-out wait is no result for the caller, so the loop waits
            // again.
            if (deadline == kNoDeadline)
                continue;
            lastError_ = wsa::kTimedOut;
            return -1;
        case WaitResult::Interrupted:
            lastError_ = wsa::kInterrupted;
            return -1;
        case WaitResult::Failed:
            fail();
            return -1;
        }
        // Another reader may have taken the data in between; then it is waited for again.
        const ssize_t received = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
        if (received >= 0)
            return static_cast<long>(received);
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            fail();
            return -1;
        }
    }
}

namespace {

using NameOf = int (*)(int, sockaddr*, socklen_t*);

// The port is not carried over, so it plays no part when acceptFrom() compares a peer with the
// expected address. Families other than IPv4 and IPv6 give nothing.
std::optional<StreamAddress> streamAddressOf(const sockaddr_storage& address)
{
    StreamAddress stream;
    if (address.ss_family == AF_INET6) {
        stream.ipv6 = true;
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(address);
        std::memcpy(stream.ipv6Bytes.data(), &ipv6.sin6_addr, stream.ipv6Bytes.size());
        stream.scopeId = ipv6.sin6_scope_id;
        return stream;
    }
    if (address.ss_family == AF_INET) {
        stream.ipv4 = reinterpret_cast<const sockaddr_in*>(&address)->sin_addr.s_addr;
        return stream;
    }
    return std::nullopt;
}

// `nameOf` is getsockname or getpeername, which share a signature. A closed descriptor or a failed
// call, such as asking for the peer of an unconnected socket, gives nothing.
std::optional<StreamAddress> streamAddressOf(int fd, NameOf nameOf)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd < 0 || nameOf(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return std::nullopt;
    return streamAddressOf(address);
}

} // namespace

std::optional<StreamAddress> TcpConnection::localStreamAddress() const
{
    return streamAddressOf(fd_, ::getsockname);
}

std::optional<StreamAddress> TcpConnection::peerStreamAddress() const
{
    return streamAddressOf(fd_, ::getpeername);
}

// Ends both directions but keeps the descriptor, so its number cannot be reused while another
// thread still waits on it; close() releases it.
void TcpConnection::shutdown()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void TcpConnection::close()
{
    // The TLS closing notice needs the descriptor, so the link is finished and dropped before the
    // socket is closed.
    if (tls_) {
        tls_->closeNotify();
        tls_.reset();
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

TcpListener::~TcpListener()
{
    ::close(fd_);
}

std::unique_ptr<TcpListener> TcpListener::onLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof loopback;
    // The port was left 0, so bind picks a free one and getsockname writes it back into
    // `loopback`, from where it is read below.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&loopback), &length) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TcpListener>(new TcpListener(fd, ntohs(loopback.sin_port)));
}

// Timeout, interrupt and failure all give null, with no way to tell them apart.
std::unique_ptr<TcpConnection> TcpListener::accept(std::chrono::milliseconds timeout)
{
    if (waitForEvents(fd_, POLLIN, WaitClock::now() + timeout) != WaitResult::Ready)
        return nullptr;
    const int connected = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connected < 0)
        return nullptr;
    return std::unique_ptr<TcpConnection>(new TcpConnection(connected));
}

DataListener::~DataListener()
{
    close();
}

// Binds to `local` on a port the kernel chooses and stores that port in host order. A failure
// after the socket was made closes it again, so port_ stays 0 unless the whole sequence succeeds.
DataListener::Failure DataListener::open(const StreamAddress& local, int backlog)
{
    close();
    sockaddr_storage address{};
    socklen_t length = 0;
    if (local.ipv6) {
        // A link-local address is bound only together with its interface.
        reinterpret_cast<sockaddr_in6&>(address) = ipv6SocketAddress(local.ipv6Bytes, local.scopeId);
        length = sizeof(sockaddr_in6);
    } else {
        auto& ipv4 = reinterpret_cast<sockaddr_in&>(address);
        ipv4.sin_family = AF_INET;
        ipv4.sin_addr.s_addr = local.ipv4;
        length = sizeof ipv4;
    }
    fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return Failure::Socket;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close();
        return Failure::Socket;
    }
    if (::listen(fd_, backlog) != 0) {
        close();
        return Failure::Listen;
    }
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close();
        return Failure::LocalPort;
    }
    port_ = ntohs(local.ipv6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                             : reinterpret_cast<const sockaddr_in&>(address).sin_port);
    return Failure::None;
}

// An empty result means that no connection came: deadline, interrupt, error or a closed listener.
// A stranger's connection ends the call too, with the flag set to true, so the caller decides
// whether to wait again.
DataListener::Accepted DataListener::acceptFrom(const StreamAddress& expectedPeer, WaitClock::time_point deadline)
{
    if (fd_ < 0)
        return {};
    for (;;) {
        if (waitForEvents(fd_, POLLIN, deadline) != WaitResult::Ready)
            return {};
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int connected = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (connected < 0) {
            // These errors concern one attempt, such as a client that left before it was accepted,
            // and not the listener. The deadline is a point in time, so retrying does not lengthen
            // the wait.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
                continue;
            return {};
        }
        // Only the server we talk to may deliver the data; anyone else who found the port is
        // turned away.
        if (streamAddressOf(peer) == expectedPeer)
            return {std::unique_ptr<TcpConnection>(new TcpConnection(connected)), false};
        ::close(connected);
        return {nullptr, true};
    }
}

void DataListener::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    port_ = 0;
}

// The listener is destroyed on return, which closes its port; the number is then one that nothing
// listened on a moment ago. Gives 0 when no listener could be opened.
std::uint16_t closedLoopbackPort()
{
    const auto listener = TcpListener::onLoopback();
    return listener ? listener->port() : 0;
}

} // namespace platform
