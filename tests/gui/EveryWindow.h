#pragma once

// Every tool window and dialog of the program, made as its menu command or its owner makes it,
// with the controls a user works towards in each: the one that starts its work and those that
// show its results (0 where it has none).
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CMibSettingsDlg.h"
#include "device/info/CNsLookupView.h"
#include "device/info/CProtocolStatView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/shell/window/CAboutDlg.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(QWidget* owner)> make;
    int startId = 0;
    int resultsId = 0;
    int otherResultsId = 0; // a second pane of results
};

template <typename Window>
std::function<std::unique_ptr<QDialog>(QWidget*)> opened()
{
    return [](QWidget* owner) { return std::make_unique<Window>(owner); };
}

// The Telnet window asks for its host as it opens; the question is left unanswered here.
inline std::unique_ptr<QDialog> telnetWithoutConnection(QWidget* owner)
{
    QTimer::singleShot(0, [] {
        if (auto* asking = qobject_cast<CTelnetConnectDlg*>(QApplication::activeModalWidget()))
            asking->reject();
    });
    return std::make_unique<CTelnetView>(owner);
}

inline const WindowCase kEveryWindow[] = {
    {"About box (100)", opened<CAboutDlg>()},
    {"Network Scan (130)", opened<CNetScanView>(), CNetScanView::kStartId, CNetScanView::kListId},
    {"Ping (132)", opened<CPingView>(), CPingView::kStartId, CPingView::kListId},
    {"NSLookup (134)", opened<CNsLookupView>(), CNsLookupView::kLookupId, CNsLookupView::kResultId},
    {"TCP PortScan (135)", opened<CNetPortScanView>(), CNetPortScanView::kStartId, CNetPortScanView::kListId},
    {"Trace Route (136)", opened<CTraceRouteView>(), CTraceRouteView::kStartId, CTraceRouteView::kListId},
    {"host port scan (137)", opened<CHostPortScanView>(), CHostPortScanView::kStartId, CHostPortScanView::kListId},
    {"MIB Browser (138)", opened<CMibBrowserView>(), CMibBrowserView::kBrowseId, CMibBrowserView::kListId},
    {"MIB Browser's SNMP settings (160)",
     [](QWidget* owner) { return std::make_unique<CMibSettingsDlg>(snmp::Settings{}, owner); }, CMibSettingsDlg::kOkId},
    {"Telnet (139)", telnetWithoutConnection, 0, CTelnetView::kTerminalId},
    {"Protocol Statistic (142)", opened<CProtocolStatView>(), CProtocolStatView::kIpId, CProtocolStatView::kListId},
    {"Telnet connect dialog (147)", opened<CTelnetConnectDlg>(), CTelnetConnectDlg::kConnectId},
    {"FTP (148)", opened<CFtpView>(), 0, CFtpView::kRemoteListId, CFtpView::kLocalListId},
    {"FTP logon dialog (149)", opened<CFtpLogonDlg>(), CFtpLogonDlg::kOkId},
};
