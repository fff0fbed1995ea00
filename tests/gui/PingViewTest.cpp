// The Ping window over a made-up network: its controls, its run and its rows.
#include "device/icmp/CNetScanView.h"
#include "tests/support/ResultListRoundTrip.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/shell/window/CReportList.h"
#include "device/app/CMainFrame.h"
#include "device/shell/window/CommandIds.h"
#include "device/app/ToolCatalog.h"
#include "platform/system/SoftInputPanel.h"
#include "tests/gui/FakeNetworkTest.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

const std::vector<std::uint8_t> kHost1Mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x14};

class PingViewTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.20", kHost1Mac, 4);
        network.addHost("203.0.113.10", {}, 12); // behind a router: no hardware address
        network.addSilentHost("192.0.2.99");
        resolver.add("lab-host1", "192.0.2.20");
        resolver.add("lab-far", "203.0.113.10");
        window.show();
    }

    QLineEdit* host() { return WindowDriver(window).control<QLineEdit>(CPingView::kHostId); }
    QLineEdit* replies() { return WindowDriver(window).control<QLineEdit>(CPingView::kRepliesId); }
    QComboBox* packetSize() { return WindowDriver(window).control<QComboBox>(CPingView::kPacketSizeId); }
    CReportList* list() { return WindowDriver(window).control<CReportList>(CPingView::kListId); }

    // Starts a run with these inputs and waits for its end.
    void ping(const QString& hostText, const QString& count)
    {
        host()->setText(hostText);
        replies()->setText(count);
        ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, 5000));
        QApplication::processEvents();
    }

    CPingView window;
};

} // namespace

TEST_F(PingViewTest, OpensWithItsDefaults)
{
    EXPECT_EQ(window.property("templateId").toInt(), 132);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_EQ(host()->text(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(replies()->text(), QString());
    ASSERT_NE(packetSize(), nullptr);
    ASSERT_EQ(packetSize()->count(), 4);
    EXPECT_EQ(packetSize()->itemText(0), QStringLiteral("  64k"));
    EXPECT_EQ(packetSize()->itemText(1), QStringLiteral(" 128k"));
    EXPECT_EQ(packetSize()->itemText(2), QStringLiteral(" 256k"));
    EXPECT_EQ(packetSize()->itemText(3), QStringLiteral(" 512k"));
    EXPECT_EQ(packetSize()->currentIndex(), -1);
    EXPECT_TRUE(packetSize()->isEditable());

    auto* start = WindowDriver(window).control<QPushButton>(CPingView::kStartId);
    auto* stop = WindowDriver(window).control<QPushButton>(CPingView::kStopId);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(start->text(), QStringLiteral("Ping"));
    EXPECT_TRUE(start->isDefault());
    EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
    ASSERT_NE(window.commandAction(CommandId::Load), nullptr);
    ASSERT_NE(window.commandAction(CommandId::Save), nullptr);

    QStringList labels;
    for (const QLabel* label : window.findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"Enter IP Address or Host Name:", "Packet Size:", "Replies:", "Ping Replies:"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;

    ASSERT_EQ(list()->columnCount(), 5);
    const QStringList headers = {"count", "Host", "MAC", "RTT ms", "Byte"};
    const int w = list()->viewport()->width() / 7;
    const int widths[] = {w, 3 * w, 4 * w, w, w};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(list()->headerItem()->text(column), headers[column]);
        EXPECT_EQ(list()->columnWidth(column), widths[column]) << column;
    }
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_EQ(list()->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(PingViewTest, NoRepliesAskedMeansNoRows)
{
    for (const char* count : {"", "0"}) {
        ping(QStringLiteral("lab-host1"), QString::fromLatin1(count));
        EXPECT_EQ(list()->rowCount(), 0) << '"' << count << '"';
        ASSERT_NE(window.run().control(), nullptr);
        EXPECT_EQ(window.run().control()->finished.load(), 1) << "the run ended by itself at once";
    }
    EXPECT_TRUE(network.attempts.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PingViewTest, ThreeRepliesGiveThreeNumberedRows)
{
    ping(QStringLiteral("lab-host1"), QStringLiteral("3"));
    ASSERT_EQ(list()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list()->rowTexts(row),
                  (QStringList{QString::number(row + 1), "lab-host1", "02:00:00:00:00:14", " 4", "64"}));
    }
    ASSERT_EQ(network.attempts.size(), 3u);
    for (const EchoAttempt& attempt : network.attempts) {
        EXPECT_EQ(attempt.destination, ipv4("192.0.2.20"));
        EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(64, 0x45));
        EXPECT_EQ(attempt.timeoutMs, 500u);
        EXPECT_EQ(attempt.flags, 0);
    }
    EXPECT_EQ(window.job()->echoCount, 3);
    EXPECT_EQ(window.job()->hostText, "lab-host1");
}

TEST_F(PingViewTest, PacketSizeComesFromTheSelectedEntry)
{
    const struct {
        int position;
        const char* typed; // nullptr: leave the entry's text
        std::size_t bytes;
    } cases[] = {{-1, nullptr, 64}, {0, nullptr, 64}, {1, nullptr, 128}, {2, nullptr, 256},
                 {3, nullptr, 512}, {3, "1000", 64}};
    for (const auto& c : cases) {
        network.attempts.clear();
        packetSize()->setCurrentIndex(c.position);
        if (c.typed)
            packetSize()->setEditText(QString::fromLatin1(c.typed));
        ping(QStringLiteral("192.0.2.20"), QStringLiteral("1"));
        ASSERT_EQ(network.attempts.size(), 1u);
        EXPECT_EQ(network.attempts[0].data, std::vector<std::uint8_t>(c.bytes, 0x45)) << c.position;
        EXPECT_EQ(list()->rowTexts(0).value(4), QString::number(c.bytes));
    }
}

TEST_F(PingViewTest, SilentHostShowsDownAndKeepsTheLastRoundTrip)
{
    ping(QStringLiteral("lab-far"), QStringLiteral("1"));
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", "lab-far", "---", "12", "64"}));

    ping(QStringLiteral("192.0.2.99"), QStringLiteral("2"));
    ASSERT_EQ(list()->rowCount(), 2) << "Start empties the list";
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", "192.0.2.99", "---", "---", "down"}));
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", "192.0.2.99", "---", "---", "down"}));
}

TEST_F(PingViewTest, FreshWindowShowsNoRoundTripForDown)
{
    ping(QStringLiteral("192.0.2.99"), QStringLiteral("1"));
    EXPECT_EQ(list()->rowTexts(0).value(3), QStringLiteral("---"));
}

TEST_F(PingViewTest, UnknownHostIsReportedAndStartWorksAgain)
{
    ping(QStringLiteral("no-such-host"), QStringLiteral("3"));
    EXPECT_EQ(list()->rowCount(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Invalid Host or IP Entered");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(network.attempts.empty());

    ping(QStringLiteral("lab-host1"), QStringLiteral("2"));
    EXPECT_EQ(list()->rowCount(), 2);
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(PingViewTest, NoIcmpHandleIsReported)
{
    network.canOpen = false;
    ping(QStringLiteral("lab-host1"), QStringLiteral("3"));
    EXPECT_EQ(list()->rowCount(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Could not create ICMP handle");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Error:");
}

TEST_F(PingViewTest, StartDuringARunChangesNothingAndStopEndsIt)
{
    const int threadsBefore = threadCount();
    network.onEcho = [](const EchoAttempt&) { QTest::qSleep(20); };
    host()->setText(QStringLiteral("lab-host1"));
    replies()->setText(QStringLiteral("1000"));
    ASSERT_TRUE(WindowDriver(window).click(CPingView::kStartId));
    const PingJob* job = window.job();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->rowCount() >= 2; }, 5000));

    replies()->setText(QStringLiteral("1"));
    ASSERT_TRUE(WindowDriver(window).click(CPingView::kStartId));
    EXPECT_EQ(window.job(), job) << "a second Start keeps the running job";
    EXPECT_EQ(threadCount(), threadsBefore + 1);

    ASSERT_TRUE(WindowDriver(window).click(CPingView::kStopId));
    EXPECT_FALSE(window.run().isRunning());
    EXPECT_EQ(threadCount(), threadsBefore);
    const int rows = list()->rowCount();
    QTest::qWait(60);
    EXPECT_LE(list()->rowCount(), rows + 1);

    // A new run gets a fresh job record.
    ping(QStringLiteral("lab-host1"), QStringLiteral("1"));
    EXPECT_NE(window.job(), job);
    EXPECT_EQ(list()->rowCount(), 1);
}

TEST_F(PingViewTest, SaveAndLoadTheList)
{
    ping(QStringLiteral("lab-host1"), QStringLiteral("2"));
    TempFolder dir;
    const std::string path = dir.file("ping.ics");
    list()->insertRow(2, {"3", "lab-host1", "---", " 4", "down"});

    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Save)->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Ping Scan Files (*.ics)|*.ics||");
    std::stringstream saved;
    saved << std::ifstream(path).rdbuf();
    EXPECT_EQ(saved.str(), "1 lab-host1 02:00:00:00:00:14  4 64\n"
                           "2 lab-host1 02:00:00:00:00:14  4 64\n"
                           "3 lab-host1 ---  4 down\n");

    list()->deleteAllRows();
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", "lab-host1", "02:00:00:00:00:14", "4", "64"}));
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", "lab-host1", "---", "4", "down"}));
}

TEST_F(PingViewTest, AnAddressWithTextAfterABlankShowsTheAddressItProbedAndKeepsItsRowsInTheirFile)
{
    network.addHost("127.0.0.1", {}, 1);
    ping(QStringLiteral("127.0.0.1 x"), QStringLiteral("2"));
    ASSERT_EQ(list()->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(list()->rowTexts(row), (QStringList{QString::number(row + 1), "127.0.0.1", "---", " 1", "64"}));
    ASSERT_EQ(network.attempts.size(), 2u);
    EXPECT_EQ(network.attempts[0].destination, ipv4("127.0.0.1"));
    EXPECT_TRUE(dialogs.messages.empty());

    const QList<QStringList> loaded = saveAndLoad(window, *list(), dialogs, "blank.ics");
    EXPECT_EQ(loaded, (QList<QStringList>{{"1", "127.0.0.1", "---", "1", "64"}, {"2", "127.0.0.1", "---", "1", "64"}}));
}

TEST_F(PingViewTest, DoubleClickChoosesTheRowsHostForThePortScan)
{
    list()->insertRow(0, {"1", "lab-host1", "02:00:00:00:00:14", " 4", "64"});
    list()->insertRow(1, {"2", "192.0.2.20", "---", " 4", "64"});
    QString requested;
    QObject::connect(&window, &CPingView::portScanRequested, [&](const QString& chosen) { requested = chosen; });

    EXPECT_EQ(doubleClickRow(list(), 1), QStringLiteral("Host:192.0.2.20"));
    EXPECT_EQ(window.lastPortScanHost(), QStringLiteral("192.0.2.20"));
    EXPECT_EQ(requested, QStringLiteral("192.0.2.20"));
    EXPECT_TRUE(network.attempts.empty()) << "the port scan window probes nothing until Start";
}

TEST(IcmpToolMenu, PingNetworkScanAndTraceRouteAreEnabledAndOpenTheirWindows)
{
    CMainFrame frame;
    const struct {
        int commandId;
        int templateId;
    } tools[] = {{CommandId::Ping, 132}, {CommandId::NetworkScan, 130}, {CommandId::TraceRoute, 136}};
    for (const auto& tool : tools) {
        QAction* item = nullptr;
        for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->property("commandId").toInt() == tool.commandId)
                    item = action;
            }
        }
        ASSERT_NE(item, nullptr) << tool.commandId;
        EXPECT_TRUE(item->isEnabled()) << tool.commandId;
        const ToolFactory factory = toolFactory(tool.commandId);
        ASSERT_TRUE(factory);
        const std::unique_ptr<QDialog> window = factory(&frame);
        EXPECT_EQ(window->property("templateId").toInt(), tool.templateId);
    }
}

namespace {

// Focuses each edit field of `window` in turn and checks that it raises the docked panel and
// that leaving it lowers the panel again.
void expectEveryEditFieldFollowsThePanelRule(CToolWindow& window, const std::vector<int>& editIds, FakeSoftInputPanel& panel)
{
    auto* elsewhere = new QPushButton(&window);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    for (int id : editIds) {
        QWidget* edit = findById(&window, "controlId", id);
        ASSERT_NE(qobject_cast<QLineEdit*>(edit), nullptr) << id;
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedShown) << id;
        elsewhere->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedHidden) << id;
    }
}

} // namespace

TEST(IcmpToolWindows, EveryEditFieldRaisesAndLowersTheSoftInputPanel)
{
    FakeSoftInputPanel panel;
    {
        CPingView ping;
        expectEveryEditFieldFollowsThePanelRule(ping, {CPingView::kHostId, CPingView::kRepliesId}, panel);
    }
    {
        CNetScanView scan;
        expectEveryEditFieldFollowsThePanelRule(
            scan, std::vector<int>(CNetScanView::kOctetIds.begin(), CNetScanView::kOctetIds.end()), panel);
    }
    {
        CTraceRouteView trace;
        expectEveryEditFieldFollowsThePanelRule(trace, {CTraceRouteView::kHostId, CTraceRouteView::kMaxHopsId},
                                                panel);
        panel.state = platform::SoftInputPanel::kDockedShown;
    }
    EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedHidden) << "a closing tool window lowers the panel";
}
