// What every tool window does alike, one table of windows each: Enter on a focused push button,
// column widths that follow the list's first real size only, and the soft input panel lowered
// at the end of every modal run of a window that is run again and again.
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/gui/FakeNetworkTest.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace {

// Puts several tool windows through the same checks by looping over one table, in which a row
// holds a factory and the control ids the checks need. A pass builds a fresh window from its row,
// shows it as the active one, finds its controls by id and ends with the Ok command. The fixture
// fills the fake network and resolver before the loop, so a run started by a key press has
// something to answer it. The last test stands apart: it reopens a single MIB browser to see what
// carries over from one showing to the next.
struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<CToolWindow>()> make;
    int startId;
    int stopId;
    int editId;
    int listId;
};

// Returns a factory rather than a window because the table below is filled during static
// initialization, when a QWidget cannot yet be built for want of a QApplication. The lambda's
// unique_ptr to View converts to one to CToolWindow when the std::function is called, which lets
// different classes share one table.
template <typename View>
std::function<std::unique_ptr<CToolWindow>()> maker()
{
    return [] { return std::make_unique<View>(); };
}

// No window here may reach a real agent: the MIB browser asks a closed port on loopback.
std::unique_ptr<CToolWindow> mibBrowserOnLoopback()
{
    auto window = std::make_unique<CMibBrowserView>();
    window->setAgentPortForTests(9); // discard: nothing listens there in the tests
    return window;
}

// The port scans probe loopback only.
std::unique_ptr<CToolWindow> hostPortScanOnLoopback()
{
    auto window = std::make_unique<CHostPortScanView>();
    // The host is filled in here because the Enter test has no branch for this window: its table
    // row names the port list as the edit field, not the host.
    window->setHost(QStringLiteral("127.0.0.1"));
    return window;
}

// The Enter test tells windows apart by startId, so two rows sharing an id would take the same
// branch and fill the wrong fields. The editId is the field that receives Enter; for Network Scan
// it is octet index 3, the last octet of the first address.
const WindowCase kWindows[] = {
    {"Ping", maker<CPingView>(), CPingView::kStartId, CPingView::kStopId, CPingView::kHostId, CPingView::kListId},
    {"Network Scan", maker<CNetScanView>(), CNetScanView::kStartId, CNetScanView::kStopId, CNetScanView::kOctetIds[3],
     CNetScanView::kListId},
    {"Trace Route", maker<CTraceRouteView>(), CTraceRouteView::kStartId, CTraceRouteView::kStopId,
     CTraceRouteView::kHostId, CTraceRouteView::kListId},
    {"MIB Browser", mibBrowserOnLoopback, CMibBrowserView::kBrowseId, CMibBrowserView::kStopId,
     CMibBrowserView::kHostId, CMibBrowserView::kListId},
    {"Host Port Scan", hostPortScanOnLoopback, CHostPortScanView::kStartId, CHostPortScanView::kStopId,
     CHostPortScanView::kPortListId, CHostPortScanView::kListId},
    {"TCP PortScan", maker<CNetPortScanView>(), CNetPortScanView::kStartId, CNetPortScanView::kStopId,
     CNetPortScanView::kStartAddressId, CNetPortScanView::kListId},
};

class ToolWindowBehaviour : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.20", {0x02, 0x00, 0x00, 0x00, 0x00, 0x14}, 1);
        resolver.add("127.0.0.1", "127.0.0.1");
    }

    // Key presses go to a focused widget, and focus takes effect only in an active window. The
    // activateWindow call merely asks the window system, so setActiveWindow tells Qt directly. The
    // events are then processed so that show and resize have reached the child widgets before a
    // test reads sizes or sets focus.
    static void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }
    static QLineEdit* edit(QWidget& window, int id) { return WindowDriver(window).control<QLineEdit>(id); }
};

} // namespace

// Both buttons are counted throughout, so a press that lands on the wrong one shows up as well as
// one that is missing. Stop goes first, while the start count must still be 0.
TEST_F(ToolWindowBehaviour, EnterPressesTheFocusedPushButtonElseTheDefaultOne)
{
    for (const WindowCase& c : kWindows) {
        const std::unique_ptr<CToolWindow> window = c.make();
        showActive(*window);
        // Where a run does start, it asks only the fake network or the loopback agent.
        if (c.startId == CMibBrowserView::kBrowseId)
            edit(*window, c.editId)->setText(QStringLiteral("127.0.0.1"));
        else if (c.startId == CNetPortScanView::kStartId) {
            edit(*window, CNetPortScanView::kStartAddressId)->setText(QStringLiteral("127.0.0.1"));
            edit(*window, CNetPortScanView::kEndAddressId)->clear(); // the block is the one address
        }
        else if (c.startId == CPingView::kStartId)
            edit(*window, c.editId)->setText(QStringLiteral("192.0.2.20"));
        else if (c.startId == CNetScanView::kStartId) {
            const char* block[] = {"192", "0", "2", "20", "192", "0", "2", "20"};
            for (std::size_t i = 0; i < CNetScanView::kOctetIds.size(); ++i)
                edit(*window, CNetScanView::kOctetIds[i])->setText(QString::fromLatin1(block[i]));
        }
        auto* start = WindowDriver(*window).control<QPushButton>(c.startId);
        auto* stop = WindowDriver(*window).control<QPushButton>(c.stopId);
        ASSERT_TRUE(start && stop) << c.name;
        QSignalSpy startPressed(start, &QPushButton::clicked);
        QSignalSpy stopPressed(stop, &QPushButton::clicked);

        stop->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stop, Qt::Key_Return);
        EXPECT_EQ(stopPressed.count(), 1) << c.name;
        EXPECT_EQ(startPressed.count(), 0) << c.name << ": Enter on Stop started a run";

        // The counts are cumulative: this second Enter must take start from 0 to 1 and leave stop
        // at the 1 it reached above.
        QLineEdit* field = edit(*window, c.editId);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(startPressed.count(), 1) << c.name << ": Enter in a field presses the default button";
        EXPECT_EQ(stopPressed.count(), 1) << c.name;
        window->commandAction(CommandId::Ok)->trigger();
    }
}

// Column 0 stands for the widths the window chose itself, column 1 for a width the user dragged.
// Neither may change when the scroll bar narrows the viewport or the window grows.
TEST_F(ToolWindowBehaviour, ColumnWidthsFollowOnlyTheFirstRealSize)
{
    for (const WindowCase& c : kWindows) {
        const std::unique_ptr<CToolWindow> window = c.make();
        // Sized before it is shown, so that the first real size is settled by the time firstWidth
        // is read.
        window->resize(240, 320);
        showActive(*window);
        auto* list = WindowDriver(*window).control<CReportList>(c.listId);
        ASSERT_NE(list, nullptr) << c.name;
        const int firstWidth = list->columnWidth(0);
        EXPECT_GT(firstWidth, 0) << c.name;

        // Enough rows for the vertical scroll bar, a width set by the user, then a larger window.
        for (int row = 0; row < 200; ++row)
            list->insertRow(row, {QString::number(row + 1), QStringLiteral("x")});
        // The scroll bar must be there before the user's width is set; otherwise its appearance
        // would not be tested as a separate change of the viewport's size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible(); }, 2000)) << c.name;
        list->header()->resizeSection(1, 77);
        window->resize(window->width() + 60, window->height() + 40);
        QApplication::processEvents();

        EXPECT_EQ(list->columnWidth(0), firstWidth) << c.name;
        EXPECT_EQ(list->columnWidth(1), 77) << c.name;
        window->commandAction(CommandId::Ok)->trigger();
    }
}

// One window object is used twice, so its constructor cannot be what restores the default host in
// the second pass: the text typed in pass 1 has to be replaced when the window is shown again.
TEST(EmbeddedToolWindow, EveryRunBeginsWithTheDefaultsAndEndsLoweringThePanel)
{
    FakeSoftInputPanel panel;
    CMibBrowserView window;
    auto* host = qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kHostId));
    for (int run = 1; run <= 2; ++run) {
        window.show();
        EXPECT_EQ(host->text(), QStringLiteral("192.168.1.1")) << run;
        host->setText(QStringLiteral("typed"));
        // Set by hand before each end, so that the hidden state checked below can only come from
        // the window lowering the panel.
        panel.state = platform::SoftInputPanel::kDockedShown; // raised by an edit field
        window.commandAction(CommandId::Ok)->trigger();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedHidden) << "run " << run << " ended";
    }
}
