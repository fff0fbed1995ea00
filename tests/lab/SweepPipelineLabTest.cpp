// Network Scan and Trace Route with their probes in flight together, on the lab's real network:
// the rows of the one-at-a-time walk (SONDEL_PROBES_IN_FLIGHT=1) and the same hosts in the same
// order, and a Stop in the middle of a sweep that keeps the settled rows and no worker.
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/icmp/IcmpPlatform.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/net/HostResolution.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QTest>

#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Octets = std::array<const char*, 8>;


// A row as both walks must agree on it: every text but the round-trip time, whose value differs
// from run to run; only whether it is there counts. `rttColumn` says which column holds it.
QList<QStringList> withoutRoundTripValues(QList<QStringList> rows, int rttColumn)
{
    for (QStringList& row : rows) {
        if (row.value(rttColumn) != QStringLiteral("*"))
            row[rttColumn] = row.value(rttColumn).trimmed().isEmpty() ? QString() : QStringLiteral("(time)");
    }
    return rows;
}

// How many addresses a block sweeps: the product of its four octet ranges.
qsizetype addressCount(const Octets& block)
{
    qsizetype count = 1;
    for (std::size_t i = 0; i < 4; ++i)
        count *= std::atoi(block[i + 4]) - std::atoi(block[i]) + 1;
    return count;
}

class SweepPipelineLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        setIcmpPlatform(nullptr);
        setHostResolver(nullptr);
    }
    void TearDown() override { unsetenv("SONDEL_PROBES_IN_FLIGHT"); }

    // The rows of a run of `window` with `inFlight` probes allowed ("" for the window's default).
    template <typename Window>
    static QList<QStringList> runRows(Window& window, const char* inFlight, int startId, int listId)
    {
        if (*inFlight)
            setenv("SONDEL_PROBES_IN_FLIGHT", inFlight, 1);
        else
            unsetenv("SONDEL_PROBES_IN_FLIGHT");
        const WindowDriver driver(window);
        EXPECT_TRUE(driver.click(startId));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.run().isRunning(); }, 60000)) << inFlight;
        QApplication::processEvents();
        unsetenv("SONDEL_PROBES_IN_FLIGHT");
        return driver.control<CReportList>(listId)->allRows();
    }
    static QList<QStringList> sweep(const Octets& block, const char* inFlight)
    {
        // Each sweep resolves its on-link addresses afresh, whichever went before it.
        lab::runCommand(std::string("ip neigh flush dev ") + lab::kClientInterface);
        CNetScanView window;
        window.show();
        for (std::size_t i = 0; i < block.size(); ++i)
            WindowDriver(window).enterText(CNetScanView::kOctetIds[i], QString::fromLatin1(block[i]));
        return runRows(window, inFlight, CNetScanView::kStartId, CNetScanView::kListId);
    }
    static QList<QStringList> trace(const char* host, const char* inFlight)
    {
        CTraceRouteView window;
        window.show();
        WindowDriver(window).enterText(CTraceRouteView::kHostId, QString::fromLatin1(host));
        return runRows(window, inFlight, CTraceRouteView::kStartId, CTraceRouteView::kListId);
    }

    RecordingUserDialogs dialogs;
};

} // namespace

TEST_F(SweepPipelineLab, SweepGivesTheRowsOfTheOneAtATimeWalk)
{
    // Every block lies in the lab's networks; should one ever reach past them, the client drops
    // what would go there before it is sent.
    const lab::LabFirewallRule guard("", "output",
                        "ip daddr != { 127.0.0.0/8, 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24 } drop");
    ASSERT_TRUE(guard.added());
    const struct {
        const char* name;
        Octets block;
        std::map<QString, QString> live; // the hosts that answer, with their hardware address text
    } cases[] = {
        {"client link, on-link hosts among silent ones",
         {"192", "0", "2", "18", "192", "0", "2", "23"},
         {{"192.0.2.20", "02:00:00:00:00:14"}, {"192.0.2.21", "02:00:00:00:00:15"}}},
        {"client link from its gateway past the client itself",
         {"192", "0", "2", "1", "192", "0", "2", "12"},
         {{"192.0.2.1", "02:00:00:00:00:01"}, {"192.0.2.10", "02:00:00:00:00:0A"}}},
        {"far link behind both routers", {"203", "0", "113", "8", "203", "0", "113", "12"}, {{"203.0.113.10", "---"}}},
        {"transit link between the routers", {"198", "51", "100", "1", "198", "51", "100", "4"},
         {{"198.51.100.1", "---"}, {"198.51.100.2", "---"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QStringList> walked = sweep(c.block, "1");
        const QList<QStringList> pipelined = sweep(c.block, "");
        EXPECT_EQ(pipelined.size(), addressCount(c.block));
        EXPECT_EQ(withoutRoundTripValues(pipelined, 3), withoutRoundTripValues(walked, 3));
        // Both walks could agree and still be wrong: the lab says which hosts answer.
        for (int row = 0; row < pipelined.size(); ++row) {
            const QStringList& texts = pipelined[row];
            EXPECT_EQ(texts.value(0), QString::number(row + 1));
            SCOPED_TRACE(texts.value(1).toStdString());
            const auto live = c.live.find(texts.value(1));
            const bool answers = live != c.live.end();
            EXPECT_EQ(texts.value(4), answers ? QStringLiteral("64") : QStringLiteral("down"));
            EXPECT_EQ(texts.value(2), answers ? live->second : QStringLiteral("---"));
        }
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(SweepPipelineLab, TraceBehindASilentFirstRouterGivesTheHopsOfTheOneAtATimeWalk)
{
    const lab::LabFirewallRule quiet("sdl-gw", "output", "icmp type time-exceeded drop");
    ASSERT_TRUE(quiet.added());
    const QList<QStringList> pipelined = trace(lab::kFarName, "");
    const QList<QStringList> walked = trace(lab::kFarName, "1");

    const QStringList hosts = {"Host Unreachable", "lab-r2 [198.51.100.2]", "lab-far [203.0.113.10]"};
    ASSERT_EQ(pipelined.size(), hosts.size());
    for (int hop = 1; hop <= hosts.size(); ++hop) {
        EXPECT_EQ(pipelined[hop - 1].value(0), QString::number(hop));
        EXPECT_EQ(pipelined[hop - 1].value(1) == QStringLiteral("*"), hop == 1) << hop;
        EXPECT_EQ(pipelined[hop - 1].value(2), hosts[hop - 1]);
    }
    EXPECT_EQ(withoutRoundTripValues(pipelined, 1), withoutRoundTripValues(walked, 1));
}

TEST_F(SweepPipelineLab, StopInASilentSweepKeepsTheSettledRowsInOrderAndNoWorker)
{
    constexpr int kFirst = 50;
    constexpr int kAddresses = 71; // 203.0.113.50 to .120: more than the 16 in flight at once
    const Octets block = {"203", "0", "113", "50", "203", "0", "113", "120"};
    // Dotted addresses without glibc's resolver: its helper threads start on the probe threads,
    // inherit their "sondel-" name and linger for a second or more after the run, so they would
    // pass for workers. Those of earlier tests are let go first.
    const FakeResolver numericOnly;
    ASSERT_TRUE(QTest::qWaitFor([] { return threadCount() == 0; }, 10000));
    const struct {
        const char* name;
        std::chrono::milliseconds afterFirstRow;
    } cases[] = {
        // Settled steps are being handed over while others still wait.
        {"while the first rows come in", 0ms},
        // The probes sent as the first ones settled have most of their 500 ms still to wait.
        {"while the later probes wait", 150ms},
    };
    setenv("SONDEL_PROBES_IN_FLIGHT", "16", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNetScanView window;
        window.show();
        const WindowDriver driver(window);
        for (std::size_t i = 0; i < block.size(); ++i)
            driver.enterText(CNetScanView::kOctetIds[i], QString::fromLatin1(block[i]));
        auto* list = driver.control<CReportList>(CNetScanView::kListId);
        ASSERT_TRUE(driver.click(CNetScanView::kStartId));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() > 0; }, 5000));
        QTest::qWait(static_cast<int>(c.afterFirstRow.count()));

        const auto pressed = Clock::now();
        ASSERT_TRUE(driver.click(CNetScanView::kStopId));
        EXPECT_LT(Clock::now() - pressed, 200ms) << "Stop wakes the waiting probes";
        EXPECT_FALSE(window.run().isRunning());
        EXPECT_EQ(threadCount(), 0);

        const int kept = list->rowCount();
        QTest::qWait(700); // longer than a silent probe's 500 ms: any probe left over would settle
        EXPECT_EQ(list->rowCount(), kept);
        EXPECT_GE(kept, 1);
        EXPECT_LT(kept, kAddresses);
        const QList<QStringList> rows = list->allRows();
        for (int row = 0; row < rows.size(); ++row) {
            EXPECT_EQ(rows[row].value(0), QString::number(row + 1));
            EXPECT_EQ(rows[row].value(1), QStringLiteral("203.0.113.%1").arg(kFirst + row));
            EXPECT_EQ(rows[row].value(4), QStringLiteral("down"));
        }
    }
    unsetenv("SONDEL_PROBES_IN_FLIGHT");
}
