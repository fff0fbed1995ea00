#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace platform {

// An IPv6 socket address from the address's 16 bytes, the interface of a link-local address (0
// for any other) and a port (host byte order).
inline sockaddr_in6 ipv6SocketAddress(const std::array<std::uint8_t, 16>& bytes, std::uint32_t scopeId = 0,
                                      std::uint16_t port = 0)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    std::memcpy(&address.sin6_addr, bytes.data(), bytes.size());
    address.sin6_scope_id = scopeId;
    address.sin6_port = htons(port);
    return address;
}

} // namespace platform
