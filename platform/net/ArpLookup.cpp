#include "platform/net/ArpLookup.h"

#include "platform/base/PollDeadline.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <libmnl/libmnl.h>
#include <linux/if_packet.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The states in which an entry holds a usable hardware address (the kernel's NUD_VALID).
constexpr unsigned kUsableStates = NUD_PERMANENT | NUD_NOARP | NUD_REACHABLE | NUD_PROBE | NUD_STALE | NUD_DELAY;

// Calls `visit` with every attribute behind the fixed header of `headerSize` bytes.
template <typename Visit>
void forEachAttribute(const nlmsghdr* message, std::size_t headerSize, Visit visit)
{
    const auto* attribute = static_cast<const nlattr*>(mnl_nlmsg_get_payload_offset(message, headerSize));
    const auto* end = static_cast<const char*>(mnl_nlmsg_get_payload_tail(message));
    while (mnl_attr_ok(attribute, static_cast<int>(end - reinterpret_cast<const char*>(attribute)))) {
        visit(attribute);
        attribute = mnl_attr_next(attribute);
    }
}

// A route netlink socket, closed on every way out.
class Netlink {
public:
    explicit Netlink(unsigned groups = 0) : socket_(mnl_socket_open(NETLINK_ROUTE))
    {
        if (socket_ && mnl_socket_bind(socket_, groups, MNL_SOCKET_AUTOPID) < 0) {
            mnl_socket_close(socket_);
            socket_ = nullptr;
        }
    }
    ~Netlink()
    {
        if (socket_)
            mnl_socket_close(socket_);
    }
    Netlink(const Netlink&) = delete;
    Netlink& operator=(const Netlink&) = delete;

    bool isOpen() const { return socket_ != nullptr; }
    int fd() const { return mnl_socket_get_fd(socket_); }

    // Sends the request and feeds every answer message to `callback` until the kernel is done:
    // true when it answered without error (errno holds the kernel's error otherwise).
    bool request(nlmsghdr* message, mnl_cb_t callback, void* data)
    {
        message->nlmsg_seq = ++sequence_;
        if (mnl_socket_sendto(socket_, message, message->nlmsg_len) < 0)
            return false;
        const bool multipart = (message->nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP;
        const unsigned portId = mnl_socket_get_portid(socket_);
        for (;;) {
            const ssize_t got = mnl_socket_recvfrom(socket_, buffer_.data(), buffer_.size());
            if (got < 0)
                return false;
            const int result = mnl_cb_run(buffer_.data(), static_cast<size_t>(got), sequence_, portId, callback, data);
            if (result < 0)
                return false;
            // A single answer (or an acknowledgement) comes in one read; a dump ends with DONE.
            if (result == MNL_CB_STOP || !multipart)
                return true;
        }
    }

    // One batch of notifications that arrived by `deadline`, fed to `callback`; false when the
    // time ran out first, the thread's interrupt was raised or the callback said stop.
    bool nextNotifications(Clock::time_point deadline, mnl_cb_t callback, void* data)
    {
        // A steady stream of notifications must not stretch the wait past its deadline.
        if (Clock::now() >= deadline)
            return false;
        if (waitForEvents(fd(), POLLIN, deadline) != WaitResult::Ready)
            return false;
        const ssize_t got = ::recv(fd(), buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        // An overrun (ENOBUFS) loses notifications but not the table: keep waiting.
        if (got < 0)
            return errno == EINTR || errno == EAGAIN || errno == ENOBUFS;
        return mnl_cb_run(buffer_.data(), static_cast<size_t>(got), 0, 0, callback, data) > MNL_CB_STOP;
    }

    char* scratch() { return request_.data(); }

private:
    mnl_socket* socket_;
    unsigned sequence_ = 0;
    std::vector<char> buffer_ = std::vector<char>(MNL_SOCKET_BUFFER_SIZE);
    std::vector<char> request_ = std::vector<char>(MNL_SOCKET_BUFFER_SIZE);
};

// An address of either family as the neighbour table keys it, with the interface a link-local
// IPv6 address belongs to (0 for none).
struct NeighbourTarget {
    int family = AF_INET;
    Bytes address;
    unsigned scope = 0;
};

NeighbourTarget ipv4Target(std::uint32_t address)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
    return {AF_INET, Bytes(bytes, bytes + 4), 0};
}

struct RouteAnswer {
    bool found = false;
    unsigned char type = RTN_UNSPEC;
    unsigned interfaceIndex = 0;
    bool viaGateway = false;
};

int readRoute(const nlmsghdr* message, void* data)
{
    auto& answer = *static_cast<RouteAnswer*>(data);
    if (message->nlmsg_type != RTM_NEWROUTE)
        return MNL_CB_OK;
    const auto* route = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(message));
    answer.found = true;
    answer.type = route->rtm_type;
    forEachAttribute(message, sizeof(rtmsg), [&answer](const nlattr* attribute) {
        if (mnl_attr_get_type(attribute) == RTA_OIF)
            answer.interfaceIndex = mnl_attr_get_u32(attribute);
        else if (mnl_attr_get_type(attribute) == RTA_GATEWAY)
            answer.viaGateway = true;
    });
    return MNL_CB_OK;
}

// The route the kernel would take to `target`.
RouteAnswer routeTo(Netlink& netlink, const NeighbourTarget& target)
{
    RouteAnswer answer;
    nlmsghdr* message = mnl_nlmsg_put_header(netlink.scratch());
    message->nlmsg_type = RTM_GETROUTE;
    message->nlmsg_flags = NLM_F_REQUEST;
    auto* route = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(message, sizeof(rtmsg)));
    route->rtm_family = static_cast<unsigned char>(target.family);
    route->rtm_dst_len = static_cast<unsigned char>(8 * target.address.size());
    mnl_attr_put(message, RTA_DST, target.address.size(), target.address.data());
    // A link-local address means nothing without its link.
    if (target.scope != 0)
        mnl_attr_put_u32(message, RTA_OIF, target.scope);
    if (!netlink.request(message, readRoute, &answer))
        return RouteAnswer{};
    return answer;
}

// What the neighbour table says about one target on one link.
struct NeighbourWatch {
    NeighbourTarget target;
    unsigned interfaceIndex = 0;
    std::optional<Bytes> hardwareAddress; // set once the entry is usable
    bool failed = false;                  // the kernel gave up resolving it
};

int readNeighbour(const nlmsghdr* message, void* data)
{
    auto& watch = *static_cast<NeighbourWatch*>(data);
    if (message->nlmsg_type != RTM_NEWNEIGH)
        return MNL_CB_OK;
    const auto* neighbour = static_cast<const ndmsg*>(mnl_nlmsg_get_payload(message));
    if (neighbour->ndm_family != watch.target.family
        || static_cast<unsigned>(neighbour->ndm_ifindex) != watch.interfaceIndex)
        return MNL_CB_OK;
    std::optional<Bytes> destination;
    Bytes hardwareAddress;
    forEachAttribute(message, sizeof(ndmsg), [&](const nlattr* attribute) {
        const auto type = mnl_attr_get_type(attribute);
        if (type == NDA_DST) {
            const auto* bytes = static_cast<const std::uint8_t*>(mnl_attr_get_payload(attribute));
            destination = Bytes(bytes, bytes + mnl_attr_get_payload_len(attribute));
        } else if (type == NDA_LLADDR) {
            const auto* bytes = static_cast<const std::uint8_t*>(mnl_attr_get_payload(attribute));
            hardwareAddress.assign(bytes, bytes + mnl_attr_get_payload_len(attribute));
        }
    });
    if (destination != watch.target.address)
        return MNL_CB_OK;
    if ((neighbour->ndm_state & kUsableStates) && !hardwareAddress.empty())
        watch.hardwareAddress = std::move(hardwareAddress);
    else if (neighbour->ndm_state & NUD_FAILED)
        watch.failed = true;
    // Once the question is answered, a batch of notifications need not be read further.
    return watch.hardwareAddress || watch.failed ? MNL_CB_STOP : MNL_CB_OK;
}

void readNeighbourTable(Netlink& netlink, NeighbourWatch& watch)
{
    nlmsghdr* message = mnl_nlmsg_put_header(netlink.scratch());
    message->nlmsg_type = RTM_GETNEIGH;
    message->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(message, sizeof(ndmsg)));
    neighbour->ndm_family = static_cast<unsigned char>(watch.target.family);
    watch.failed = false;
    netlink.request(message, readNeighbour, &watch);
}

// Asks the kernel to resolve the neighbour as if a packet waited for it. Needs CAP_NET_ADMIN.
bool askKernelToResolve(Netlink& netlink, const NeighbourTarget& target, unsigned interfaceIndex)
{
    nlmsghdr* message = mnl_nlmsg_put_header(netlink.scratch());
    message->nlmsg_type = RTM_NEWNEIGH;
    message->nlmsg_flags = NLM_F_REQUEST | NLM_F_CREATE | NLM_F_ACK;
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(message, sizeof(ndmsg)));
    neighbour->ndm_family = static_cast<unsigned char>(target.family);
    neighbour->ndm_ifindex = static_cast<int>(interfaceIndex);
    neighbour->ndm_state = NUD_NONE;
    neighbour->ndm_flags = NTF_USE;
    mnl_attr_put(message, NDA_DST, target.address.size(), target.address.data());
    return netlink.request(message, [](const nlmsghdr*, void*) { return MNL_CB_OK; }, nullptr);
}

// Without the privilege to ask directly, a packet to the target makes the kernel resolve it:
// an empty datagram to the discard port, which any host may drop.
void sendResolvingDatagram(const NeighbourTarget& target)
{
    const int fd = ::socket(target.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    if (target.family == AF_INET6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(9);
        std::memcpy(&address.sin6_addr, target.address.data(), sizeof address.sin6_addr);
        address.sin6_scope_id = target.scope;
        ::sendto(fd, "", 0, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(9);
        std::memcpy(&address.sin_addr, target.address.data(), sizeof address.sin_addr);
        ::sendto(fd, "", 0, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ::close(fd);
}

bool holdsAddress(const ifaddrs& entry, const NeighbourTarget& target)
{
    if (!entry.ifa_addr || entry.ifa_addr->sa_family != target.family)
        return false;
    if (target.family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(entry.ifa_addr)->sin6_addr, target.address.data(),
                           target.address.size())
            == 0;
    return std::memcmp(&reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr, target.address.data(),
                       target.address.size())
        == 0;
}

// The hardware address of the interface that holds one of this host's own addresses.
Bytes localHardwareAddress(const NeighbourTarget& address)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    std::string holder;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (holdsAddress(*entry, address)) {
            holder = entry->ifa_name;
            break;
        }
    }
    Bytes hardwareAddress;
    for (const ifaddrs* entry = list; entry && !holder.empty(); entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_PACKET && holder == entry->ifa_name) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
            break;
        }
    }
    ::freeifaddrs(list);
    // The loopback interface has an all-zero address, which is no hardware address.
    for (const auto byte : hardwareAddress)
        if (byte != 0)
            return hardwareAddress;
    return {};
}

Bytes lookUpNeighbour(const NeighbourTarget& target, std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    Netlink requests;
    // Listening starts before the table is read, so that no change in between goes unseen.
    Netlink notifications(RTMGRP_NEIGH);
    if (!requests.isOpen() || !notifications.isOpen())
        return {};

    const RouteAnswer route = routeTo(requests, target);
    if (!route.found)
        return {};
    if (route.type == RTN_LOCAL)
        return localHardwareAddress(target);
    // Behind a router the link only knows the router; broadcast and the like have no owner.
    if (route.type != RTN_UNICAST || route.viaGateway || route.interfaceIndex == 0)
        return {};

    NeighbourWatch watch{target, route.interfaceIndex, std::nullopt, false};
    readNeighbourTable(requests, watch);
    if (watch.hardwareAddress)
        return *watch.hardwareAddress;

    // A stopped run wants no answer, so nothing is sent on its behalf; nor is anything sent for
    // an answer that may not be waited for.
    if (interruptRaised() || wait <= std::chrono::milliseconds::zero())
        return {};
    if (!askKernelToResolve(requests, target, route.interfaceIndex))
        sendResolvingDatagram(target);
    watch.failed = false;
    while (!watch.hardwareAddress && !watch.failed && notifications.nextNotifications(deadline, readNeighbour, &watch)) {
    }
    if (!watch.hardwareAddress && !watch.failed && !interruptRaised()) {
        // Notifications may have been lost on the way; the table itself has the last word.
        readNeighbourTable(requests, watch);
    }
    return watch.hardwareAddress.value_or(Bytes{});
}

} // namespace

std::vector<std::uint8_t> lookupHardwareAddress(std::uint32_t target, std::chrono::milliseconds wait)
{
    return lookUpNeighbour(ipv4Target(target), wait);
}

std::vector<std::uint8_t> lookupHardwareAddress(const std::array<std::uint8_t, 16>& target, std::uint32_t scopeId,
                                                 std::chrono::milliseconds wait)
{
    return lookUpNeighbour({AF_INET6, Bytes(target.begin(), target.end()), scopeId}, wait);
}

} // namespace platform
