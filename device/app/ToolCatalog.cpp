#include "device/app/ToolCatalog.h"

#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CNsLookupView.h"
#include "device/info/CProtocolStatView.h"
#include "device/sessions/CTelnetView.h"
#include "device/shell/CAboutDlg.h"
#include "device/shell/CommandIds.h"

ToolFactory toolFactory(int commandId)
{
    switch (commandId) {
    case CommandId::MibBrowser:
        return [](QWidget* owner) { return std::make_unique<CMibBrowserView>(owner); };
    case CommandId::About:
        return [](QWidget* owner) { return std::make_unique<CAboutDlg>(owner); };
    case CommandId::Ping:
        return [](QWidget* owner) { return std::make_unique<CPingView>(owner); };
    case CommandId::NetworkScan:
        return [](QWidget* owner) { return std::make_unique<CNetScanView>(owner); };
    case CommandId::TraceRoute:
        return [](QWidget* owner) { return std::make_unique<CTraceRouteView>(owner); };
    case CommandId::Telnet:
        return [](QWidget* owner) { return std::make_unique<CTelnetView>(owner); };
    case CommandId::NSLookup:
        return [](QWidget* owner) { return std::make_unique<CNsLookupView>(owner); };
    case CommandId::ProtocolStatistic:
        return [](QWidget* owner) { return std::make_unique<CProtocolStatView>(owner); };
    default:
        return {};
    }
}
