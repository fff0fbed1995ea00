#include "device/shell/start/StartViewText.h"

#include "device/shell/start/AdapterCursor.h"

#include <utility>

std::vector<std::string> startViewLines(AdapterCursor& adapters)
{
    std::vector<std::string> lines{"local NIC information:"};
    if (adapters.ReadAdapterList() == 0)
        return lines;
    do {
        lines.push_back(adapters.AdapterName());
        // An empty description takes neither a line nor a step down.
        if (auto description = adapters.AdapterDescription(); !description.empty())
            lines.push_back(std::move(description));
        lines.push_back(adapters.AdapterTypeName());
        lines.push_back("IP addresses:");
        lines.push_back(adapters.FirstIpAddress());
        lines.push_back(adapters.HardwareAddress() + " MAC");
        lines.push_back(adapters.FirstGateway() + " Gateway");
        lines.push_back(adapters.DhcpServer() + " DHCP");
    } while (adapters.NextAdapter() != 0);
    return lines;
}
