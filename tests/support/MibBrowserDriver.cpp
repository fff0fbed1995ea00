/*
 * Works the MIB browser window as a user would: fills in fields, presses Browse, waits in the
 * event loop and reads the rows shown.
 */
#include "tests/support/MibBrowserDriver.h"

#include "device/info/MibBrowseJob.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/WindowDriver.h"

QLineEdit* MibBrowserDriver::field(int controlId) const
{
    return WindowDriver(window_).edit(controlId);
}

void MibBrowserDriver::browse(const char* objectId, const char* community) const
{
    if (community != nullptr)
        field(CMibBrowserView::kCommunityId)->setText(QString::fromLatin1(community));
    field(CMibBrowserView::kObjectIdId)->setText(QString::fromLatin1(objectId));
    WindowDriver(window_).click(CMibBrowserView::kBrowseId);
}

bool MibBrowserDriver::waitForEnd(int ms) const
{
    return waitInEventLoop(
        [this] {
            // An ended run is not enough: with rowCount 5 and four rows listed, the wait goes on.
            // Without a job only the run's state counts.
            const MibBrowseJob* job = window_.job();
            return !window_.run().isRunning() && (!job || window_.resultList()->rowCount() >= job->rowCount.load());
        },
        ms);
}

MibBrowserDriver::Rows MibBrowserDriver::rows() const
{
    Rows all;
    for (const QStringList& texts : window_.resultList()->allRows())
        all.emplace_back(texts.value(0).toStdString(), texts.value(1).toStdString());
    return all;
}
