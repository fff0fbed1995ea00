#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

// The hardware address of a target, standing in for the handheld's ARP call: the kernel's
// neighbour table over rtnetlink, for IPv4 (ARP) and IPv6 (neighbour discovery) alike.
namespace platform {

inline constexpr std::chrono::milliseconds kHardwareAddressWait{1000};

// The hardware address of `target` (IPv4, network order). A target on a directly attached link
// that the table does not know yet is resolved first: the lookup starts the kernel's resolution
// and waits for its answer, at most `wait`. A wait of 0 reads the table only and starts nothing:
// no answer could come in time, so none is asked for. Empty for a target behind a router, one
// that does not answer in time, and anything that is no unicast address. One of this host's own
// addresses gives the address of the interface that holds it.
std::vector<std::uint8_t> lookupHardwareAddress(std::uint32_t target,
                                                std::chrono::milliseconds wait = kHardwareAddressWait);

// The same for an IPv6 target, through neighbour discovery; `scopeId` names the interface of a
// link-local target (0 for any other).
std::vector<std::uint8_t> lookupHardwareAddress(const std::array<std::uint8_t, 16>& target, std::uint32_t scopeId,
                                                 std::chrono::milliseconds wait = kHardwareAddressWait);

} // namespace platform
