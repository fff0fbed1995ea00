// The Trace Route window over a made-up network of two routers and a far host.
#include "device/icmp/CTraceRouteView.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/gui/FakeNetworkTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Checks single traces against a fake network that records each probe, so a test can compare what
// was sent with what the list shows. SetUp registers the hosts, the route and the names before the
// window appears; trace() then fills in the fields, runs to the end and lets pending events
// through. Calling addRoute again for the same destination changes the path for later traces,
// which is how routers are made to fall silent. Messages and file paths go through the recorded
// dialogs, so no real dialog waits for an answer.
class TraceRouteViewTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.1", {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, 1);
        network.addHost("198.51.100.2", {}, 2);
        network.addHost("203.0.113.10", {}, 5);
        network.addHost("192.0.2.20", {0x02, 0x00, 0x00, 0x00, 0x00, 0x14}, 1);
        network.addRoute("203.0.113.10", {"192.0.2.1", "198.51.100.2"});
        resolver.add("lab-gw", "192.0.2.1");
        resolver.add("lab-far", "203.0.113.10");
        // No route is added for this host, so it answers a probe at the very first hop.
        resolver.add("lab-host1", "192.0.2.20");
        window.show();
    }

    QLineEdit* host() { return WindowDriver(window).control<QLineEdit>(CTraceRouteView::kHostId); }
    QLineEdit* maxHops() { return WindowDriver(window).control<QLineEdit>(CTraceRouteView::kMaxHopsId); }
    CReportList* list() { return WindowDriver(window).control<CReportList>(CTraceRouteView::kListId); }

    // The default of 30 hops leaves ample room for the three-hop route. Events are processed after
    // the run so that updates still queued reach the list before a test reads it.
    void trace(const QString& hostText, const QString& hops = QStringLiteral("30"))
    {
        host()->setText(hostText);
        maxHops()->setText(hops);
        ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId, 5000));
        QApplication::processEvents();
    }

    CTraceRouteView window;
};

} // namespace

TEST_F(TraceRouteViewTest, OpensWithItsDefaults)
{
    EXPECT_EQ(window.property("templateId").toInt(), 136);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Trace Route"));
    EXPECT_EQ(host()->text(), QString());
    EXPECT_EQ(maxHops()->text(), QStringLiteral("30"));
    EXPECT_EQ(WindowDriver(window).control<QPushButton>(CTraceRouteView::kStartId)->text(), QStringLiteral("Start"));
    // Being the default button is what lets Enter in a text field start the trace.
    EXPECT_TRUE(WindowDriver(window).control<QPushButton>(CTraceRouteView::kStartId)->isDefault());
    EXPECT_EQ(WindowDriver(window).control<QPushButton>(CTraceRouteView::kStopId)->text(), QStringLiteral("Stop"));
    ASSERT_NE(window.commandAction(CommandId::Save), nullptr);

    QStringList labels;
    for (const QLabel* label : window.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Enter HostName or IP Address:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Max Hops")));

    ASSERT_EQ(list()->columnCount(), 3);
    // Widths are integer fractions of the viewport. At 238 pixels q is 59, giving 29, 59 and 472.
    // The host column is deliberately wider than the view, leaving room for long names.
    const int q = list()->viewport()->width() / 4;
    const QStringList headers = {"count", "RTT ms", "Host"};
    const int widths[] = {q / 2, q, 8 * q};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(list()->headerItem()->text(column), headers[column]);
        EXPECT_EQ(list()->columnWidth(column), widths[column]) << column;
    }
}

// Compares the rows with the probes behind them. The time is padded to two characters, hence " 1"
// and " 5".
TEST_F(TraceRouteViewTest, OneRowPerHopEndingAtTheDestination)
{
    trace(QStringLiteral("lab-far"));
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", " 1", "lab-gw [192.0.2.1]"}));
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", " 2", "198.51.100.2"})) << "no name: the address alone";
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", " 5", "lab-far [203.0.113.10]"}));
    // Later hops may have been in flight when the destination answered; their rows never show.
    ASSERT_GE(network.attempts.size(), 3u);
    // Probes in flight together may be recorded in any order, so the TTLs are sorted before
    // comparing. For example 2, 1, 3, 4 becomes 1, 2, 3, 4, of which only the first three are
    // checked. The size assertion above keeps begin() + 3 within the vector.
    std::vector<int> ttls;
    for (const EchoAttempt& attempt : network.attempts)
        ttls.push_back(attempt.ttl);
    std::sort(ttls.begin(), ttls.end());
    EXPECT_EQ(std::vector<int>(ttls.begin(), ttls.begin() + 3), (std::vector<int>{1, 2, 3}));
    // Covers the probes beyond the destination too: all of them go to the far host with the same
    // settings, and only the TTL differs.
    for (const EchoAttempt& attempt : network.attempts) {
        EXPECT_EQ(attempt.flags, 7);
        EXPECT_EQ(attempt.tos, 0);
        EXPECT_TRUE(attempt.options.empty());
        EXPECT_EQ(attempt.timeoutMs, 3000u);
        EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(32, 0x45));
        EXPECT_EQ(attempt.destination, ipv4("203.0.113.10"));
    }
    EXPECT_EQ(window.run().control()->finished.load(), 1);
    // A missing destination becomes address 0, so the test fails on the comparison instead of
    // reading an empty optional.
    EXPECT_EQ(window.job()->destination.value_or(HostAddress::ipv4(0)).ipv4Value(), ipv4("203.0.113.10"));
    EXPECT_EQ(window.job()->lastReply.ipv4Value(), ipv4("203.0.113.10"));
}

// An address was typed, yet the row shows the name as well: it is looked up from the address that
// replied.
TEST_F(TraceRouteViewTest, OnLinkDestinationAnswersAtTheFirstHop)
{
    trace(QStringLiteral("192.0.2.20"));
    ASSERT_EQ(list()->rowCount(), 1);
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", " 1", "lab-host1 [192.0.2.20]"}));
}

// The destination is three hops away, so none of these limits reaches it. An empty field counts as
// 0, and a run of 0 hops sends nothing but still finishes.
TEST_F(TraceRouteViewTest, MaxHopsLimitsTheRows)
{
    const struct {
        const char* hops;
        int rows;
    } cases[] = {{"0", 0}, {"", 0}, {"1", 1}, {"2", 2}};
    for (const auto& c : cases) {
        // Attempts pile up over the traces of one window, so they are cleared to let the count
        // below stand for this case alone.
        network.attempts.clear();
        trace(QStringLiteral("lab-far"), QString::fromLatin1(c.hops));
        EXPECT_EQ(list()->rowCount(), c.rows) << '"' << c.hops << '"';
        // An exact match: even with several probes in flight, none may go out beyond the limit.
        EXPECT_EQ(network.attempts.size(), static_cast<std::size_t>(c.rows));
        EXPECT_EQ(window.run().control()->finished.load(), 1);
    }
}

TEST_F(TraceRouteViewTest, SilentHopShowsUnreachableAndTheTraceGoesOn)
{
    // Replaces the route from SetUp. The empty entry still takes up a hop, so the destination
    // stays at hop 3.
    network.addRoute("203.0.113.10", {"192.0.2.1", ""});
    trace(QStringLiteral("lab-far"));
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", "*", "Host Unreachable"}));
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", " 5", "lab-far [203.0.113.10]"}));
}

// The first trace leaves the far host as the last reply. Were that carried over, the silent first
// hop of the second trace would pass for the destination, and the list would end after one row
// instead of three.
TEST_F(TraceRouteViewTest, SecondTraceWithASilentFirstHopGoesOn)
{
    trace(QStringLiteral("lab-far"));
    ASSERT_EQ(list()->rowCount(), 3);
    // The first router falls silent: the last trace's answer from the destination is no answer now.
    network.addRoute("203.0.113.10", {"", "198.51.100.2"});
    trace(QStringLiteral("lab-far"));
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", "*", "Host Unreachable"}));
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", " 2", "198.51.100.2"}));
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", " 5", "lab-far [203.0.113.10]"}));
}

TEST_F(TraceRouteViewTest, UnknownDestinationStartsNoRun)
{
    // An old row is put in to show that Start empties the list even when the name cannot be
    // resolved and no run follows.
    list()->insertRow(0, {"1", " 1", "old"});
    trace(QStringLiteral("no-such-host"));
    EXPECT_EQ(list()->rowCount(), 0);
    // The run control comes with the first run, so it is still null in a window that has never
    // started one.
    EXPECT_EQ(window.run().control(), nullptr) << "no worker was started";
    // An assertion rather than an expectation, because the lines below index the first message.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Invalid Host or IP Entered");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:");
    EXPECT_TRUE(network.attempts.empty());
}

// The silent hop is included so that "*" and a host text containing a blank go through the file as
// well.
TEST_F(TraceRouteViewTest, SaveAndLoadTheList)
{
    network.addRoute("203.0.113.10", {"192.0.2.1", ""});
    trace(QStringLiteral("lab-far"));
    TempFolder dir;
    const std::string path = dir.file("trace.tcr");
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Save)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Trace Route (*.tcr)|*.tcr||");
    std::stringstream saved;
    saved << std::ifstream(path).rdbuf();
    // Fields are joined by one blank and keep their padding, so hop 1 is written as "1", a blank
    // and " 1", which gives two blanks in a row.
    EXPECT_EQ(saved.str(), "1  1 lab-gw [192.0.2.1]\n"
                           "2 * Host Unreachable\n"
                           "3  5 lab-far [203.0.113.10]\n");

    // Emptied first, so that the rows checked below can only have come from the file.
    list()->deleteAllRows();
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    ASSERT_EQ(list()->rowCount(), 3);
    // The padding is lost on loading: " 1" comes back as "1". The text after the second field
    // stays whole, so "Host Unreachable" is still one column.
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", "1", "lab-gw [192.0.2.1]"}));
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", "*", "Host Unreachable"}));
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", "5", "lab-far [203.0.113.10]"}));
}

TEST_F(TraceRouteViewTest, DoubleClickTakesTheNameBeforeTheBlank)
{
    trace(QStringLiteral("lab-far"));
    const struct {
        int row;
        const char* host;
    } cases[] = {{0, "lab-gw"}, {1, "198.51.100.2"}, {2, "lab-far"}};
    for (const auto& c : cases) {
        EXPECT_EQ(doubleClickRow(list(), c.row), QStringLiteral("Host:") + QString::fromLatin1(c.host)) << c.row;
        // The window keeps the bare host, without the "Host:" prefix seen in the port scan it
        // opens.
        EXPECT_EQ(window.lastPortScanHost(), QString::fromLatin1(c.host)) << c.row;
    }
}
