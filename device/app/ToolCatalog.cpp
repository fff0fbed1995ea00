#include "device/app/ToolCatalog.h"

#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CNsLookupView.h"
#include "device/info/CProtocolStatView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/CFtpView.h"
#include "device/sessions/CTelnetView.h"
#include "device/shell/CAboutDlg.h"
#include "device/shell/CommandIds.h"

namespace {

template <typename Window>
ToolFactory opens()
{
    return [](QWidget* owner) { return std::make_unique<Window>(owner); };
}

} // namespace

ToolFactory toolFactory(int commandId)
{
    switch (commandId) {
    case CommandId::MibBrowser:
        return opens<CMibBrowserView>();
    case CommandId::About:
        return opens<CAboutDlg>();
    case CommandId::Ping:
        return opens<CPingView>();
    case CommandId::NetworkScan:
        return opens<CNetScanView>();
    case CommandId::TcpPortScan:
        return opens<CNetPortScanView>();
    case CommandId::TraceRoute:
        return opens<CTraceRouteView>();
    case CommandId::Telnet:
        return opens<CTelnetView>();
    case CommandId::Ftp:
        return opens<CFtpView>();
    case CommandId::NSLookup:
        return opens<CNsLookupView>();
    case CommandId::ProtocolStatistic:
        return opens<CProtocolStatView>();
    default:
        return {};
    }
}
