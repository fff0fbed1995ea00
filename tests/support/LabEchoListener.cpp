#include "tests/support/LabEchoListener.h"

#include "tests/support/LabSockets.h"

#include <arpa/inet.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace lab {

EchoListener::EchoListener(const std::string& ns) : fd_(socketInNamespace(ns, SOCK_RAW, IPPROTO_ICMP)) {}

EchoListener::~EchoListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<EchoListener::EchoRequest> EchoListener::firstEchoRequest(const char* source,
                                                                       std::chrono::milliseconds wait) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    std::vector<std::uint8_t> packet(65536);
    while (Clock::now() < deadline) {
        pollfd ready{fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(&ready, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0)
            continue;
        const ssize_t got = ::recv(fd_, packet.data(), packet.size(), 0);
        const auto arrived = Clock::now();
        if (got < static_cast<ssize_t>(sizeof(ip)))
            continue;
        const auto* header = reinterpret_cast<const ip*>(packet.data());
        const std::size_t headerLength = header->ip_hl * 4u;
        if (static_cast<std::size_t>(got) < headerLength + ICMP_MINLEN)
            continue;
        char from[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &header->ip_src, from, sizeof from);
        const std::uint8_t* icmp = packet.data() + headerLength;
        if (icmp[0] != ICMP_ECHO || std::string(from) != source)
            continue;
        const std::uint8_t* end = packet.data() + got;
        return EchoRequest{arrived, std::vector<std::uint8_t>(icmp + ICMP_MINLEN, end)};
    }
    return std::nullopt;
}

void EchoListener::drain() const
{
    std::uint8_t packet[2048];
    while (::recv(fd_, packet, sizeof packet, MSG_DONTWAIT) > 0) {
    }
}

} // namespace lab
