#include "device/shell/MainMenu.h"

#include "device/shell/CommandIds.h"

const std::vector<MainMenu>& mainMenuBar()
{
    static const std::vector<MainMenu> menus = {
        {"&Scan",
         {{"Network Scan", CommandId::NetworkScan},
          {"TCP PortScan", CommandId::TcpPortScan},
          {"", 0},
          {"E&xit", CommandId::Exit}}},
        {"Analyze",
         {{"Ping", CommandId::Ping},
          {"NSLookup", CommandId::NSLookup},
          {"Trace Route", CommandId::TraceRoute},
          {"MIB Browser", CommandId::MibBrowser},
          {"Protocol Statistic", CommandId::ProtocolStatistic}}},
        {"Extras",
         {{"Telnet", CommandId::Telnet},
          {"FTP", CommandId::Ftp},
          {"", 0},
          {"About Sondel...", CommandId::About}}},
    };
    return menus;
}
