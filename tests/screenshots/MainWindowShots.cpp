#include "tests/screenshots/RunSteps.h"
#include "tests/screenshots/ShotWriter.h"
#include "tests/screenshots/Shots.h"

#include "device/app/CMainFrame.h"
#include "device/info/CProtocolStatView.h"
#include "device/shell/window/CAboutDlg.h"

#include <QRadioButton>

namespace {

void takeAbout(ShotContext& context)
{
    CAboutDlg about(&context.frame);
    about.show();
    context.writer.save(about, "about");
}

// Taken after the other tools have run, so the counters have something to count.
void takeProtocolStatistic(ShotContext& context)
{
    CProtocolStatView window(&context.frame);
    window.show();
    auto* ip = WindowDriver(window).control<QRadioButton>(CProtocolStatView::kIpId);
    if (!ip)
        return context.writer.fail("protocol-statistic", "no IP choice in the window");
    ip->click();
    if (window.resultList()->rowCount() == 0)
        return context.writer.fail("protocol-statistic", "no IP counters shown");
    context.writer.save(window, "protocol-statistic");
}

} // namespace

void takeMainWindowShots(ShotContext& context)
{
    context.writer.save(context.frame, "main-window");
    takeAbout(context);
}

void takeStatisticShots(ShotContext& context)
{
    takeProtocolStatistic(context);
}
