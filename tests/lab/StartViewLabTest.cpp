// The start view inside the lab's client, whose adapters are known exactly: lo and eth0.
#include "device/app/CMainFrame.h"
#include "device/shell/start/CStartView.h"
#include "tests/lab/LabGuard.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(StartViewInLab, ShowsLoopbackAndTheClientLink)
{
    SONDEL_REQUIRE_LAB();
    CMainFrame frame;
    frame.resize(240, 640); // tall enough that every line is inside the client area
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.startView()->repaint();

    const QStringList expected = {
        "local NIC information:",
        "lo", "Loop Back", "IP addresses:", "127.0.0.1", "00-00-00-00-00-00 MAC",
        "not presented Gateway", "not presented DHCP",
        "eth0", "Ethernet", "IP addresses:", "192.0.2.10", "02-00-00-00-00-0A MAC",
        "192.0.2.1 Gateway", "not presented DHCP",
    };
    EXPECT_EQ(frame.startView()->paintedLines(), expected);
}
