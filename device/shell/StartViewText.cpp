#include "device/shell/StartViewText.h"

#include "device/icmp/CNetUtil.h"

#include <utility>

std::vector<std::string> startViewLines(CNetUtil& netUtil)
{
    std::vector<std::string> lines{"local NIC information:"};
    if (netUtil.ReadAdapterList() == 0)
        return lines;
    do {
        lines.push_back(netUtil.AdapterName());
        // An empty description takes neither a line nor a step down.
        if (auto description = netUtil.AdapterDescription(); !description.empty())
            lines.push_back(std::move(description));
        lines.push_back(netUtil.AdapterTypeName());
        lines.push_back("IP addresses:");
        lines.push_back(netUtil.FirstIpAddress());
        lines.push_back(netUtil.HardwareAddress() + " MAC");
        lines.push_back(netUtil.FirstGateway() + " Gateway");
        lines.push_back(netUtil.DhcpServer() + " DHCP");
    } while (netUtil.NextAdapter() != 0);
    return lines;
}
