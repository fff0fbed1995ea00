#include "device/app/ToolCatalog.h"

#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CNsLookupView.h"
#include "device/info/CProtocolStatView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/shell/window/CAboutDlg.h"
#include "device/shell/window/CommandIds.h"

namespace {

template <typename Window>
ToolFactory opens()
{
    return [](QWidget* owner) { return std::make_unique<Window>(owner); };
}

} // namespace

const std::vector<MainMenu>& mainMenuBar()
{
    static const std::vector<MainMenu> menus = {
        {"&Scan",
         {{"Network Scan", CommandId::NetworkScan, opens<CNetScanView>()},
          {"TCP PortScan", CommandId::TcpPortScan, opens<CNetPortScanView>()},
          {"", 0, {}},
          {"E&xit", CommandId::Exit, {}}}},
        {"Analyze",
         {{"Ping", CommandId::Ping, opens<CPingView>()},
          {"NSLookup", CommandId::NSLookup, opens<CNsLookupView>()},
          {"Trace Route", CommandId::TraceRoute, opens<CTraceRouteView>()},
          {"MIB Browser", CommandId::MibBrowser, opens<CMibBrowserView>()},
          {"Protocol Statistic", CommandId::ProtocolStatistic, opens<CProtocolStatView>()}}},
        {"Extras",
         {{"Telnet", CommandId::Telnet, opens<CTelnetView>()},
          {"FTP", CommandId::Ftp, opens<CFtpView>()},
          {"", 0, {}},
          {"About Sondel...", CommandId::About, opens<CAboutDlg>()}}},
    };
    return menus;
}

namespace {

template <typename Window>
ToolHandOff::Maker handsOff()
{
    return [](QWidget& owner) -> HandedOffTool* {
        auto* tool = new Window(&owner);
        // What the tool keeps between starts is what it shows when opened from the menu.
        tool->setProperty("handedOff", true);
        return tool;
    };
}

} // namespace

void fillToolHandOff(ToolHandOff& handOff)
{
    handOff.fill(HandOff::HostPortScan, handsOff<CHostPortScanView>());
    handOff.fill(HandOff::MibBrowser, handsOff<CMibBrowserView>());
    handOff.fill(HandOff::Telnet, handsOff<CTelnetView>());
}

ToolFactory toolFactory(int commandId)
{
    for (const MainMenu& menu : mainMenuBar()) {
        for (const MenuItem& item : menu.items) {
            if (item.commandId == commandId && commandId != 0)
                return item.opens;
        }
    }
    return {};
}
