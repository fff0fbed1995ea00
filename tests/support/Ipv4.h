#pragma once

#include "platform/net/Resolver.h"

#include <cstdint>
#include <cstring>
#include <string>

// IPv4 addresses as the program holds them: 32-bit values in network byte order.
inline std::uint32_t ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t octets[4] = {a, b, c, d};
    std::uint32_t value;
    std::memcpy(&value, octets, sizeof value);
    return value;
}

inline std::uint32_t ipv4(const std::string& dotted)
{
    return platform::inetAddr(dotted);
}
