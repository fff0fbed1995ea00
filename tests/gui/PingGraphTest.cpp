// Ping's graph page: it draws the echoes the list shows (a run's and a loaded file's), with the
// run's figures, and "until Stop" pings on until Stop.
#include "device/icmp/CPingView.h"
#include "device/icmp/CRoundTripGraph.h"
#include "device/shell/window/CommandIds.h"
#include "tests/gui/FakeNetworkTest.h"
#include "tests/support/Ipv4.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

#include <atomic>
#include <fstream>

namespace {

// Runs Ping's window against the fake network and checks what the graph page makes of the echoes:
// its figures text, the top of its scale and the counts in the window's history. The fixture puts
// one answering host and its name in place before the window is shown. A test then starts a run or
// loads a file, lets the list settle, turns to the graph's page and compares. The list and the
// history take in the same echoes, so their counts must agree once a run is over and settled.
class PingGraphTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        // The base installs the fake network and resolver, so it goes first: a run started before
        // it would not reach them.
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.20", {0x02, 0, 0, 0, 0, 0x14}, 4);
        resolver.add("lab-host1", "192.0.2.20");
        window.show();
    }

    CReportList* list() { return WindowDriver(window).control<CReportList>(CPingView::kListId); }
    CRoundTripGraph* graph() { return WindowDriver(window).control<CRoundTripGraph>(CPingView::kGraphId); }

    // Turns to the graph's page and has it painted as a user would see it.
    void lookAtGraph()
    {
        // A failed ASSERT here leaves this helper but not the test that called it.
        auto* pages = WindowDriver(window).control<QTabWidget>(CPingView::kPagesId);
        ASSERT_NE(pages, nullptr);
        pages->setCurrentWidget(graph());
        ASSERT_TRUE(waitUntilListSettled(*list()));
        QApplication::processEvents();
        // Grabbing renders the widget at once, so its paint code runs whether or not a screen has
        // shown it.
        graph()->grab();
    }

    // A member, so it is built before SetUp installs the fakes and destroyed after TearDown has
    // removed them.
    CPingView window;
};

} // namespace

TEST_F(PingGraphTest, AThousandEchoesShowTheirExtremesLossAndScale)
{
    // Echo n answers after n % 40 + 1 ms, except one spike of 333 ms, one of 0 ms and every
    // hundredth, which is lost.
    std::atomic<int> echo{0};
    // The fake network calls this before it looks the host up, so what is set here shapes the
    // answer to the same echo.
    network.onEcho = [this, &echo](const EchoAttempt&) {
        const int n = echo++;
        auto& host = network.hosts[ipv4("192.0.2.20")];
        // Echoes 99, 199 and so on up to 999 are lost: ten of the thousand.
        host.answers = n % 100 != 99;
        // Neither special echo falls on a lost one. The rest cycle through 1 to 40 ms: echo 39
        // takes 40 ms and echo 40 takes 1 ms again.
        host.roundTripMs = n == 500 ? 333 : n == 700 ? 0 : static_cast<std::uint32_t>(n % 40 + 1);
    };
    WindowDriver(window).enterText(CPingView::kHostId, "lab-host1");
    WindowDriver(window).enterText(CPingView::kRepliesId, "1000");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId));
    ASSERT_EQ(list()->rowCount(), 1000);
    lookAtGraph();

    const RoundTripStatistics& figures = window.history().statistics();
    EXPECT_EQ(window.history().size(), 1000u);
    EXPECT_EQ(figures.sent(), 1000u);
    EXPECT_EQ(figures.lost(), 10u);
    // An answer in 0 ms counts as a reply and as the best time, not as a loss.
    EXPECT_EQ(figures.best(), 0u);
    EXPECT_EQ(figures.worst(), 333u);
    // The scale ends above the worst time: 333 ms gives a top of 500 here, and 12 ms gives 20 for
    // the loaded file.
    EXPECT_EQ(graph()->scaleTopMs(), 500u);
    EXPECT_TRUE(graph()->figuresText().startsWith(QStringLiteral("min/avg/max/mdev 0/"))) << graph()->figuresText().toStdString();
    EXPECT_TRUE(graph()->figuresText().contains(QStringLiteral("/333/")));
    EXPECT_TRUE(graph()->figuresText().endsWith(QStringLiteral("10 of 1000 lost (1.0%)")));
    EXPECT_EQ(graph()->accessibleDescription(), graph()->figuresText()) << "a screen reader reads the figures";

    // A new run starts the graph afresh.
    network.onEcho = {};
    // Echo 999 left the host silent, so without this both echoes of the new run would be lost.
    network.hosts[ipv4("192.0.2.20")] = {{}, true, 4};
    WindowDriver(window).enterText(CPingView::kRepliesId, "2");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId));
    lookAtGraph();
    EXPECT_EQ(window.history().statistics().sent(), 2u);
    EXPECT_EQ(graph()->figuresText(), QStringLiteral("min/avg/max/mdev 4/4.00/4/0.00 ms, 0 of 2 lost (0%)"));
}

TEST_F(PingGraphTest, ALoadedFileIsDrawnAsARunIs)
{
    TempFolder dir;
    const std::string path = dir.file("ping.ics");
    {
        std::ofstream file(path);
        // The row marked "down" is the lost one, and its 4 ms stays out of the figures: (4 + 12 +
        // 2) / 3 = 6.00, and the root of (16 + 144 + 4) / 3 - 36 is 4.32.
        file << "1 lab-host1 ---  4 64\n2 lab-host1 ---  4 down\n3 lab-host1 --- 12 64\n4 lab-host1 ---  2 64\n";
    }
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    lookAtGraph();
    EXPECT_EQ(graph()->figuresText(), QStringLiteral("min/avg/max/mdev 2/6.00/12/4.32 ms, 1 of 4 lost (25.0%)"));
    EXPECT_EQ(graph()->scaleTopMs(), 20u);
}

TEST_F(PingGraphTest, UntilStopPingsPastAnEmptyCountUntilStopWhileWithoutItAnEmptyCountSendsNothing)
{
    // The count field is left untouched and so empty, which the first half of the test relies on.
    WindowDriver(window).enterText(CPingView::kHostId, "lab-host1");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId));
    EXPECT_EQ(list()->rowCount(), 0) << "an empty count still sends nothing";

    auto* untilStop = WindowDriver(window).control<QCheckBox>(CPingView::kUntilStopId);
    ASSERT_NE(untilStop, nullptr);
    EXPECT_EQ(untilStop->text(), QStringLiteral("until Stop"));
    EXPECT_FALSE(untilStop->isChecked());
    ASSERT_TRUE(WindowDriver(window).click(CPingView::kUntilStopId));
    WindowDriver(window).enterText(CPingView::kRepliesId, "3");
    ASSERT_TRUE(WindowDriver(window).click(CPingView::kStartId));
    // More than 10 rows can't come from a run that heeds the count of 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->rowCount() > 10; }, 10000)) << "past the count of 3";
    EXPECT_TRUE(window.run().isRunning());
    ASSERT_TRUE(WindowDriver(window).click(CPingView::kStopId));
    EXPECT_FALSE(window.run().isRunning());
    // The run is over, but its last rows may not be in the list yet, and the counts below need
    // them all.
    ASSERT_TRUE(waitUntilListSettled(*list()));
    lookAtGraph();
    EXPECT_EQ(window.history().statistics().sent(), static_cast<std::uint64_t>(list()->rowCount()));
    const QStringList last = list()->rowTexts(list()->rowCount() - 1);
    EXPECT_EQ(last.value(0), QString::number(list()->rowCount())) << "numbered on";
}
