// The tools without a mouse: from the main menu to a tool, through its fields to Start, and on
// to its results and to what a result row opens, with Tab, Enter, Space and the arrows alone.
#include "device/app/CMainFrame.h"
#include "device/icmp/CPingView.h"
#include "tests/gui/FakeNetworkTest.h"
#include "tests/support/WindowDriver.h"

#include <QMenu>
#include <QTabWidget>

namespace {

QWidget* focused()
{
    return QApplication::focusWidget();
}

int focusedId()
{
    for (QWidget* w = focused(); w; w = w->parentWidget()) {
        if (w->property("controlId").isValid())
            return w->property("controlId").toInt();
    }
    return 0;
}

// Presses Tab until the control `id` has the focus; false when it never comes.
bool tabTo(int id)
{
    for (int i = 0; i < 40; ++i) {
        if (focusedId() == id)
            return true;
        if (!focused())
            return false;
        QTest::keyClick(focused(), Qt::Key_Tab);
    }
    return false;
}

class KeyboardRoadTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.20", {0x02, 0, 0, 0, 0, 0x14}, 4);
        resolver.add("lab-host1", "192.0.2.20");
    }
};

} // namespace

TEST_F(KeyboardRoadTest, PingFromItsFieldsToStartToTheGraphAndToTheRowsPortScan)
{
    CPingView window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(focusedId(), CPingView::kStartId) << "a tool opens in its first control below the command bar";
    ASSERT_TRUE(tabTo(CPingView::kHostId));
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), QStringLiteral("lab-host1"));
    ASSERT_TRUE(tabTo(CPingView::kRepliesId));
    QTest::keyClicks(focused(), QStringLiteral("3"));
    ASSERT_TRUE(tabTo(CPingView::kStartId));
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.run().isRunning(); }, 10000));
    auto* list = WindowDriver(window).control<CReportList>(CPingView::kListId);
    ASSERT_TRUE(waitUntilListSettled(*list));
    ASSERT_EQ(list->rowCount(), 3);

    // The pages: the arrows turn to the graph and back.
    auto* pages = WindowDriver(window).control<QTabWidget>(CPingView::kPagesId);
    ASSERT_TRUE(tabTo(CPingView::kPagesId));
    QTest::keyClick(focused(), Qt::Key_Right);
    EXPECT_EQ(pages->currentIndex(), 1);
    QTest::keyClick(focused(), Qt::Key_Left);
    EXPECT_EQ(pages->currentIndex(), 0);

    // "until Stop", Start and Stop from the keyboard: Space on the focused control.
    ASSERT_TRUE(tabTo(CPingView::kUntilStopId));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_TRUE(tabTo(CPingView::kStartId));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_TRUE(window.run().isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() > 3; }, 10000)) << "past the count of 3";
    ASSERT_TRUE(tabTo(CPingView::kStopId));
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_FALSE(window.run().isRunning());
    ASSERT_TRUE(waitUntilListSettled(*list));
    const std::size_t echoes = network.attempts.size();
    EXPECT_GT(echoes, 3u);

    // The rows: the arrows choose one, Enter opens the port scan of its host, as a double-click
    // does, and does not start a new run.
    ASSERT_TRUE(tabTo(CPingView::kListId));
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Down);
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = modal->property("templateId").toString();
            modal->reject();
        }
    });
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringLiteral("137")) << "the host port scan window";
    EXPECT_EQ(window.lastPortScanHost(), QStringLiteral("lab-host1"));
    EXPECT_FALSE(window.run().isRunning());
    EXPECT_EQ(network.attempts.size(), echoes) << "Enter on a row starts no run";
}

TEST_F(KeyboardRoadTest, TheMainMenuOpensEveryMenuFromTheKeyboard)
{
    CMainFrame frame;
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_S, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+S opens the Scan menu";
    EXPECT_EQ(menu->title(), QStringLiteral("&Scan"));
    // The arrows walk on to the menus that have no letter of their own.
    QTest::keyClick(menu, Qt::Key_Right);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Analyze"));
    int opened = 0;
    QTimer::singleShot(0, [&opened] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = modal->property("templateId").toInt();
            modal->accept();
        }
    });
    if (!menu->activeAction())
        QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction()->text(), QStringLiteral("Ping"));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(opened, CPingView::kTemplateId);
}
