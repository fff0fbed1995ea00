/*
 * Creates loopback conditions for network tests: a port that takes connects, one that lets them
 * time out, and a process short of descriptors. Both port classes bind through listenOn, where 0
 * means failure. Constructors report failure only through listening(), ready() or active(), so
 * tests ask these first; destructors undo the condition.
 */
#include "tests/support/LoopbackPorts.h"

#include "platform/net/Resolver.h"
#include "platform/base/WinsockErrors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <type_traits>

using namespace std::chrono_literals;

namespace {

// The socket's own port once `local` (a sockaddr_in or sockaddr_in6) is bound and listened on; 0
// when binding or listening failed.
template <typename Address>
std::uint16_t listenOn(int fd, Address local, int backlog)
{
    socklen_t length = sizeof local;
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // A failed socket() is caught here, so callers pass fd unchecked. getsockname overwrites local
    // with the bound address, which is how port 0 becomes the number the system chose.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ::listen(fd, backlog) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    if constexpr (std::is_same_v<Address, sockaddr_in6>)
        return ntohs(local.sin6_port);
    else
        return ntohs(local.sin_port);
}

std::uint16_t listenOn(int fd, std::uint32_t address, std::uint16_t port, int backlog)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    local.sin_port = htons(port);
    return listenOn(fd, local, backlog);
}

} // namespace

LoopbackListener::LoopbackListener(const std::string& dotted, std::uint16_t port)
{
    if (dotted == "::1") {
        fd_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        port_ = listenOn(fd_, address, 64);
        return;
    }
    const std::uint32_t address = platform::inetAddr(dotted);
    // Only loopback: what a test listens on must never be reachable from outside.
    if ((ntohl(address) >> 24) != 127)
        return;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = listenOn(fd_, address, port, 64);
}

LoopbackListener::~LoopbackListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

UnansweringPort::UnansweringPort()
{
    const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = listenOn(fd_, loopback, 0, 0);
    if (port_ == 0)
        return;
    // A connect that succeeds takes up queue room and is kept open in queued_; one that times out
    // shows the queue is full. Any other connect failure leaves full_ false and the loop goes on,
    // for at most eight tries.
    for (int tries = 0; tries < 8 && !full_; ++tries) {
        auto client = std::make_unique<platform::TcpConnection>();
        if (!client->create())
            return;
        full_ = !client->connect(loopback, static_cast<std::uint16_t>(port_), 200ms)
                && client->lastError() == platform::wsa::kTimedOut;
        queued_.push_back(std::move(client));
    }
}

UnansweringPort::~UnansweringPort()
{
    queued_.clear();
    if (fd_ >= 0)
        ::close(fd_);
}

NoFreeDescriptors::NoFreeDescriptors(int spare)
{
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    // open returns the lowest free number, and RLIMIT_NOFILE is one above the highest number
    // allowed. With 7 free and spare 2 the limit becomes 9, so 7 and 8 can still be opened.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0)
        return;
    ::close(lowestFree);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree + spare);
    active_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

NoFreeDescriptors::~NoFreeDescriptors()
{
    if (active_)
        ::setrlimit(RLIMIT_NOFILE, &saved_);
}
