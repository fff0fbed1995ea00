#include "platform/icmp/IcmpEcho.h"

#include <cstring>

namespace platform {

IcmpAddress::IcmpAddress(std::uint32_t ipv4NetworkOrder)
{
    std::memcpy(bytes_.data(), &ipv4NetworkOrder, sizeof ipv4NetworkOrder);
}

IcmpAddress::IcmpAddress(const Ipv6Address& ipv6) : family_(IcmpFamily::Ipv6), bytes_(ipv6) {}

std::uint32_t IcmpAddress::ipv4Value() const
{
    if (isIpv6())
        return 0;
    std::uint32_t value;
    std::memcpy(&value, bytes_.data(), sizeof value);
    return value;
}

} // namespace platform
