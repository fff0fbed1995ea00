// Trace Route repeated in rounds over a made-up network of two routers and a far host: the hop
// table as mtr reports it, a chosen hop's graph, the rounds' file and "until Stop".
#include "device/icmp/CRoundTripGraph.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/shell/window/CommandIds.h"
#include "tests/gui/FakeNetworkTest.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <fstream>
#include <sstream>

namespace {

// Traces a route over a fake network with fixed round-trip times, so that the figures in the hop
// table can be predicted exactly. SetUp registers hosts, route and names and then shows the
// window; a test enters host and rounds, runs to the end and reads the list back as text. The list
// has two shapes, three columns for one round and nine for several, and the tests move between
// them by tracing and by loading files. Save and Load take their paths from the queue of dialog
// answers, which must be filled before the command is triggered.
class TraceRoundsViewTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.1", {}, 1);
        // This router gets no name below, so its row shows the bare address. The last argument is
        // the round-trip time that comes back in the table, here 2.
        network.addHost("198.51.100.2", {}, 2);
        network.addHost("203.0.113.10", {}, 5);
        // Lists only the nodes on the way; the destination itself follows as hop 3.
        network.addRoute("203.0.113.10", {"192.0.2.1", "198.51.100.2"});
        resolver.add("lab-gw", "192.0.2.1");
        resolver.add("lab-far", "203.0.113.10");
        window.show();
    }

    CReportList* list() { return WindowDriver(window).control<CReportList>(CTraceRouteView::kListId); }

    // Returns once the run has ended, so callers can read the table straight away. A failed ASSERT
    // here leaves only this helper, not the test that called it.
    void trace(const char* host, const char* rounds)
    {
        WindowDriver(window).enterText(CTraceRouteView::kHostId, host);
        WindowDriver(window).enterText(CTraceRouteView::kRoundsId, rounds);
        ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId));
    }

    // Read from the live list each time, because the number of columns changes with the kind of
    // trace shown.
    QStringList headers()
    {
        QStringList texts;
        for (int column = 0; column < list()->columnCount(); ++column)
            texts << list()->headerItem()->text(column);
        return texts;
    }

    // Being a member of the derived fixture, it is destroyed before the fakes held by the base
    // class, which a run may still be using.
    CTraceRouteView window;
};

const QStringList kTableHeaders{"count", "Loss%", "Snt", "Last", "Avg", "Best", "Wrst", "StDev", "Host"};

} // namespace

TEST_F(TraceRoundsViewTest, OneRoundByDefaultListsOneRoundsHops)
{
    EXPECT_EQ(WindowDriver(window).edit(CTraceRouteView::kRoundsId)->text(), QStringLiteral("1"));
    EXPECT_FALSE(WindowDriver(window).control<QCheckBox>(CTraceRouteView::kUntilStopId)->isChecked());
    // An empty rounds field counts as one round, the same as the default "1".
    trace("lab-far", "");
    EXPECT_FALSE(window.showsRounds());
    EXPECT_EQ(headers(), (QStringList{"count", "RTT ms", "Host"}));
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", " 5", "lab-far [203.0.113.10]"}));
}

// The round-trip times never vary, so Last, Avg, Best and Wrst agree and StDev is 0.0 for a hop
// that answers. The silent hop lost 5 of 5, which is 100.0%, and has "*" where there is no reply
// to measure.
TEST_F(TraceRoundsViewTest, FiveRoundsListEachHopsNodesLossAndRoundTripsAndGraphTheChosenHop)
{
    network.addRoute("203.0.113.10", {"192.0.2.1", "", "198.51.100.2"}); // a silent second hop
    trace("lab-far", "5");
    ASSERT_TRUE(window.showsRounds());
    EXPECT_EQ(headers(), kTableHeaders);
    ASSERT_EQ(list()->rowCount(), 4);
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", "0.0%", "5", "1", "1.0", "1", "1", "0.0", "lab-gw [192.0.2.1]"}));
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", "100.0%", "5", "*", "*", "*", "*", "*", "Host Unreachable"}));
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", "0.0%", "5", "2", "2.0", "2", "2", "0.0", "198.51.100.2"}));
    EXPECT_EQ(list()->rowTexts(3), (QStringList{"4", "0.0%", "5", "5", "5.0", "5", "5", "0.0", "lab-far [203.0.113.10]"}));
    // Five rounds are one run: finished ends at 1, just as after a single trace.
    EXPECT_EQ(window.run().control()->finished.load(), 1);

    auto* hops = WindowDriver(window).control<QComboBox>(CTraceRouteView::kHopChoiceId);
    ASSERT_EQ(hops->count(), 4);
    // The choices follow the table's rows, so index 3 is hop 4, the destination, and index 1 below
    // is the silent hop.
    hops->setCurrentIndex(3);
    WindowDriver(window).control<QTabWidget>(CTraceRouteView::kPagesId)->setCurrentIndex(1);
    auto* graph = WindowDriver(window).control<CRoundTripGraph>(CTraceRouteView::kHopGraphId);
    QApplication::processEvents();
    // Renders the graph to a pixmap, so its painting is exercised too. Five replies of 5 ms give
    // an average of 25 / 5 = 5.00.
    graph->grab();
    EXPECT_EQ(graph->figuresText(), QStringLiteral("min/avg/max/mdev 5/5.00/5/0.00 ms, 0 of 5 lost (0%)"));
    hops->setCurrentIndex(1);
    // With no reply at all the min/avg/max/mdev part is left out and only the loss remains.
    EXPECT_EQ(graph->figuresText(), QStringLiteral("5 of 5 lost (100.0%)"));

    // A double-click on a hop opens the port scan of its first node.
    EXPECT_EQ(doubleClickRow(list(), 3), QStringLiteral("Host:lab-far"));
}

TEST_F(TraceRoundsViewTest, SeveralRoundsSaveTheirTableWhichLoadsBackAndAOneRoundFileLoadsAsBefore)
{
    trace("lab-far", "3");
    TempFolder dir;
    const std::string rounds = dir.file("rounds.tcr");
    dialogs.fileAnswers.push_back(rounds);
    window.commandAction(CommandId::Save)->trigger();
    std::stringstream saved;
    saved << std::ifstream(rounds).rdbuf();
    // The leading "rounds 3" line is what sets this format apart from a one-round file, whose
    // lines hold just count, time and host.
    EXPECT_EQ(saved.str(), "rounds 3\n"
                           "1 0.0% 3 1 1.0 1 1 0.0 lab-gw [192.0.2.1]\n"
                           "2 0.0% 3 2 2.0 2 2 0.0 198.51.100.2\n"
                           "3 0.0% 3 5 5.0 5 5 0.0 lab-far [203.0.113.10]\n");

    // A one-round trace, then the rounds' file loaded over it.
    trace("lab-far", "1");
    // The list must be back to three columns here, or the load below would not prove that it
    // switches the table to nine.
    ASSERT_FALSE(window.showsRounds());
    dialogs.fileAnswers.push_back(rounds);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    EXPECT_TRUE(window.showsRounds());
    EXPECT_EQ(headers(), kTableHeaders);
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", "0.0%", "3", "2", "2.0", "2", "2", "0.0", "198.51.100.2"}));

    // A file of one round, loaded over the table, is one round's list again.
    const std::string one = dir.file("one.tcr");
    { std::ofstream(one) << "1 1 lab-gw [192.0.2.1]\n2 2 198.51.100.2\n3 5 lab-far [203.0.113.10]\n"; }
    dialogs.fileAnswers.push_back(one);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    EXPECT_FALSE(window.showsRounds());
    EXPECT_EQ(headers(), (QStringList{"count", "RTT ms", "Host"}));
    // A loaded time has no padding: "5" here, where a one-round trace shows " 5".
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", "5", "lab-far [203.0.113.10]"}));
}

TEST_F(TraceRoundsViewTest, UntilStopTracesRoundAfterRoundUntilStop)
{
    WindowDriver(window).enterText(CTraceRouteView::kHostId, "lab-far");
    WindowDriver(window).click(CTraceRouteView::kUntilStopId);
    ASSERT_TRUE(WindowDriver(window).click(CTraceRouteView::kStartId));
    // The hop is tested for null first, as it does not exist until a round has reached it. Four
    // echoes are more than the single default round would send.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.rounds().hop(3) && window.rounds().hop(3)->echoes.statistics().sent() >= 4; }, 10000));
    ASSERT_TRUE(window.run().isRunning());
    ASSERT_TRUE(WindowDriver(window).click(CTraceRouteView::kStopId));
    // Checked with no wait in between: the run must be over by the time the click on Stop returns.
    EXPECT_FALSE(window.run().isRunning());
    ASSERT_TRUE(waitUntilListSettled(*list()));
    EXPECT_TRUE(window.showsRounds());
    EXPECT_EQ(list()->rowCount(), 3) << "every round ends at the destination";
    // Column 2 is Snt. More rounds may pass between the poll above and the click, so 4 is a lower
    // bound and not an exact count.
    EXPECT_GE(list()->rowTexts(0).value(2).toInt(), 4);
}
