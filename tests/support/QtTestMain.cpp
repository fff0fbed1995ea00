#include "device/app/ControlNames.h"
#include "device/app/ToolCatalog.h"
#include "device/shell/window/ReachableWindows.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Test discovery and plain runs need no display: use the offscreen platform unless told otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // As the program does: every window shown is reachable by keyboard and screen reader.
    makeEveryWindowReachable(app, unlabelledControlName);
    ::testing::InitGoogleTest(&argc, argv);
    // Rows and buttons open the tools the program opens from them.
    fillToolHandOff(toolHandOff());
    // No test may open a real box: tests that look at what was asked put their own in place.
    RecordingUserDialogs unwatched;
    return RUN_ALL_TESTS();
}
