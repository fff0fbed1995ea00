#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// An IPv6 address as the program holds it, its 16 bytes, from its groups as RFC 4291 writes them
// (fewer than eight leave the rest 0).
inline std::array<std::uint8_t, 16> ipv6Groups(std::initializer_list<std::uint16_t> groups)
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t at = 0;
    for (const std::uint16_t group : groups) {
        bytes[at++] = static_cast<std::uint8_t>(group >> 8);
        bytes[at++] = static_cast<std::uint8_t>(group);
    }
    return bytes;
}
