#include "tests/screenshots/ModalWatch.h"
#include "tests/screenshots/RunSteps.h"
#include "tests/screenshots/ShotWriter.h"
#include "tests/screenshots/Shots.h"

#include "device/app/CMainFrame.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/DarkPalette.h"
#include "tests/support/LabTopology.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

void takePing(ShotContext& context)
{
    CPingView window(&context.frame);
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CPingView::kHostId, QString::fromLatin1(lab::kHost1Name));
    driver.enterText(CPingView::kRepliesId, QStringLiteral("4"));
    if (!runToEnd(window, CPingView::kStartId) || rowCount(window, CPingView::kListId) != 4)
        return context.writer.fail("ping", "the ping of lab-host1 did not give its four rows");
    context.writer.save(window, "ping");
}

void takeNetworkScan(ShotContext& context)
{
    CNetScanView window(&context.frame);
    window.show();
    // The client link from the gateway up to the second host: routers, hosts and silent addresses.
    const char* block[] = {"192", "0", "2", "1", "192", "0", "2", "21"};
    const WindowDriver driver(window);
    for (std::size_t i = 0; i < CNetScanView::kOctetIds.size(); ++i)
        driver.enterText(CNetScanView::kOctetIds[i], QString::fromLatin1(block[i]));
    if (!runToEnd(window, CNetScanView::kStartId) || rowCount(window, CNetScanView::kListId) != 21)
        return context.writer.fail("network-scan", "the sweep of 192.0.2.1 to .21 did not give its 21 rows");
    context.writer.save(window, "network-scan");
}

// Forty echoes to the far host, drawn on the graph page; with `dark`, in a desktop's dark palette.
void takePingGraph(ShotContext& context, bool dark)
{
    const char* name = dark ? "ping-graph-dark" : "ping-graph";
    const QPalette before = QApplication::palette();
    if (dark)
        QApplication::setPalette(darkPalette());
    {
        CPingView window(&context.frame);
        window.show();
        const WindowDriver driver(window);
        driver.enterText(CPingView::kHostId, QString::fromLatin1(lab::kFarName));
        driver.enterText(CPingView::kRepliesId, QStringLiteral("40"));
        driver.control<QTabWidget>(CPingView::kPagesId)->setCurrentIndex(1);
        if (!runToEnd(window, CPingView::kStartId) || rowCount(window, CPingView::kListId) != 40)
            context.writer.fail(name, "the ping of lab-far did not give its forty rows");
        else
            context.writer.save(window, name);
    }
    QApplication::setPalette(before);
}

// Five rounds to the far host: the hop table, then the last hop's graph.
void takeTraceRounds(ShotContext& context)
{
    CTraceRouteView window(&context.frame);
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CTraceRouteView::kHostId, QString::fromLatin1(lab::kFarName));
    driver.enterText(CTraceRouteView::kRoundsId, QStringLiteral("5"));
    if (!runToEnd(window, CTraceRouteView::kStartId) || rowCount(window, CTraceRouteView::kListId) != 3) {
        context.writer.fail("trace-rounds", "five rounds to lab-far did not give their three hops");
        return context.writer.fail("trace-rounds-graph", "no hops to draw");
    }
    context.writer.save(window, "trace-rounds");
    driver.control<QComboBox>(CTraceRouteView::kHopChoiceId)->setCurrentIndex(2);
    driver.control<QTabWidget>(CTraceRouteView::kPagesId)->setCurrentIndex(1);
    context.writer.save(window, "trace-rounds-graph");
}

// Every well-known port of the traced far host, where vsftpd, telnetd and snmpd listen.
void scanFarHost(ShotContext& context, CHostPortScanView& scan)
{
    const WindowDriver driver(scan);
    driver.control<QRadioButton>(CPortScanWindow::kFastId)->click();
    driver.control<QRadioButton>(CPortScanWindow::kRangeModeId)->click();
    driver.enterText(CHostPortScanView::kFirstPortId, QStringLiteral("1"));
    driver.enterText(CHostPortScanView::kLastPortId, QStringLiteral("1024"));
    if (scan.host() != QString::fromLatin1(lab::kFarName))
        return context.writer.fail("host-port-scan", "the host port scan opened for another host than lab-far");
    if (!scanToFinish(scan, CHostPortScanView::kStartId, context.dialogs) || scan.resultList()->rowCount() == 0)
        return context.writer.fail("host-port-scan", "the scan of lab-far found no open port");
    context.writer.save(scan, "host-port-scan");
}

void takeTraceRouteAndHostPortScan(ShotContext& context)
{
    CTraceRouteView window(&context.frame);
    window.show();
    WindowDriver(window).enterText(CTraceRouteView::kHostId, QString::fromLatin1(lab::kFarName));
    if (!runToEnd(window, CTraceRouteView::kStartId) || rowCount(window, CTraceRouteView::kListId) != 3) {
        context.writer.fail("trace-route", "the trace to lab-far did not give its three hops");
        return context.writer.fail("host-port-scan", "no traced host to scan");
    }
    context.writer.save(window, "trace-route");

    bool opened = false;
    whenModalOpens<CHostPortScanView>([&](CHostPortScanView& scan) {
        opened = true;
        scanFarHost(context, scan);
    });
    doubleClickRow(*reportList(window, CTraceRouteView::kListId), 2);
    if (!opened)
        context.writer.fail("host-port-scan", "a double-click on the last hop opened no host port scan");
}

} // namespace

void takeIcmpShots(ShotContext& context)
{
    takePing(context);
    takePingGraph(context, false);
    takePingGraph(context, true);
    takeNetworkScan(context);
    takeTraceRouteAndHostPortScan(context);
    takeTraceRounds(context);
}
