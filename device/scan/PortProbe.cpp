#include "device/scan/PortProbe.h"

#include "device/scan/ServiceNameLookup.h"
#include "device/shell/net/HostResolution.h"
#include "platform/net/InterfaceZone.h"
#include "platform/net/TcpConnection.h"

namespace {

constexpr std::chrono::milliseconds kFastConnectBound{500};
constexpr std::chrono::milliseconds kSlowConnectBound{3000};

} // namespace

std::chrono::milliseconds connectBound(bool slow)
{
    return slow ? kSlowConnectBound : kFastConnectBound;
}

bool isProbedPort(int port)
{
    return port >= 0 && port <= 65535;
}

PortProbeResult probePort(std::uint32_t addressNetworkOrder, int port, bool slow)
{
    if (!isProbedPort(port))
        return PortProbeResult::NotProbed;
    // The socket comes first, so that a device out of sockets ends the run even for a host that
    // did not resolve.
    platform::TcpConnection connection;
    if (!connection.create())
        return PortProbeResult::NoSocket;
    if (addressNetworkOrder == kInvalidAddress)
        return PortProbeResult::Closed;
    const bool connected =
        connection.connect(addressNetworkOrder, static_cast<std::uint16_t>(port), connectBound(slow));
    connection.close();
    return connected ? PortProbeResult::Open : PortProbeResult::Closed;
}

PortProbeResult probePort(const std::optional<HostAddress>& address, int port, bool slow)
{
    if (!address || address->isIPv4())
        return probePort(address ? address->ipv4Value() : kInvalidAddress, port, slow);
    if (!isProbedPort(port))
        return PortProbeResult::NotProbed;
    platform::TcpConnection connection;
    if (!connection.createIPv6())
        return PortProbeResult::NoSocket;
    std::uint32_t scopeId = 0;
    if (!address->zone().empty()) {
        const auto zone = platform::scopeIdOfZone(address->zone());
        if (!zone)
            return PortProbeResult::Closed;
        scopeId = *zone;
    }
    const bool connected =
        connection.connect6(address->ipv6Bytes(), scopeId, static_cast<std::uint16_t>(port), connectBound(slow));
    connection.close();
    return connected ? PortProbeResult::Open : PortProbeResult::Closed;
}

std::vector<std::string> openPortRowTexts(const std::string& hostText, int port)
{
    return {hostText, std::to_string(port), LookupServiceName(port)};
}
