#pragma once

#include "device/shell/window/CReportList.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/WindowDriver.h"

#include <QCoreApplication>

// The report list `listId` of a window; nullptr when it has none.
inline CReportList* reportList(QWidget& window, int listId)
{
    return WindowDriver(window).control<CReportList>(listId);
}
inline int rowCount(QWidget& window, int listId)
{
    const CReportList* list = reportList(window, listId);
    return list ? list->rowCount() : -1;
}

// Presses Start (or Browse) of a window whose worker run is `run()` and serves events until the
// run has ended and its last hand-over is shown; false when it had not ended within `ms`.
template <typename Window>
bool runToEnd(Window& window, int startId, int ms = 30000)
{
    return WindowDriver(window).runToEnd(startId, ms);
}

// The same for a port scan, whose end is announced by its finish message: until that message has
// been answered and the run has ended.
template <typename Window>
bool scanToFinish(Window& window, int startId, RecordingUserDialogs& dialogs, int ms = 60000)
{
    dialogs.reset();
    if (!WindowDriver(window).click(startId))
        return false;
    const bool ended =
        waitInEventLoop([&] { return !dialogs.messages.empty() && !window.run().isRunning(); }, ms);
    QCoreApplication::processEvents();
    return ended;
}
