/*
 * Resolves a zone to a kernel interface index, trying it as a number first and as a name
 * otherwise.
 */
#include "platform/net/InterfaceZone.h"

#include <net/if.h>

#include <charconv>

namespace platform {

std::optional<std::uint32_t> scopeIdOfZone(const std::string& zone)
{
    if (zone.empty())
        return std::nullopt;
    std::uint32_t number = 0;
    const auto [end, problem] = std::from_chars(zone.data(), zone.data() + zone.size(), number);
    // Only a text that is a number throughout counts as an index: "2" is checked as one, "2x" goes
    // on as a name.
    if (problem == std::errc() && end == zone.data() + zone.size()) {
        char name[IF_NAMESIZE] = {};
        return number != 0 && ::if_indextoname(number, name) != nullptr ? std::optional(number) : std::nullopt;
    }
    const unsigned index = ::if_nametoindex(zone.c_str());
    return index != 0 ? std::optional<std::uint32_t>(index) : std::nullopt;
}

} // namespace platform
