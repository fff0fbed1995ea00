#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The interface a zone of a link-local IPv6 address names: an interface name ("eth0") or its
// number ("2"); nothing when no interface has that name or number. Every socket to such an
// address, ICMPv6, TCP or UDP, needs it as its scope.
std::optional<std::uint32_t> scopeIdOfZone(const std::string& zone);

} // namespace platform
