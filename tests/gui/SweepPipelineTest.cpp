// Network Scan and Trace Route with their probes in flight together give exactly the rows,
// messages and progress of the one-at-a-time walk, over made-up networks whose answers come late,
// out of order or not at all.
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/shell/window/CReportList.h"
#include "tests/gui/FakeNetworkTest.h"

#include <QLineEdit>
#include <QProgressBar>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What the user sees at the end of a run.
struct Seen {
    QList<QStringList> rows;
    std::vector<std::string> messages;
    // Stays -1 for a window without a progress bar, so two runs of such a window still compare
    // equal.
    int progress = -1;

    bool operator==(const Seen&) const = default;
};

// GoogleTest prints both sides of a failed comparison through this operator: each row with its
// cells joined by "|", then the messages in brackets, then the progress.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    for (const QStringList& row : seen.rows)
        out << row.join(QLatin1Char('|')).toStdString() << "; ";
    for (const std::string& message : seen.messages)
        out << "[" << message << "] ";
    return out << "progress " << seen.progress;
}

class SweepPipeline : public FakeNetworkTest {
protected:
    void TearDown() override
    {
        // The environment belongs to the whole process, so the limit would otherwise stay in force
        // for the tests that run afterwards.
        unsetenv("SONDEL_PROBES_IN_FLIGHT");
        FakeNetworkTest::TearDown();
    }

    // Runs `start` in a fresh window with `inFlight` probes allowed and waits for the run's end.
    template <typename View>
    Seen run(const char* inFlight, const std::function<void(View&)>& fill, int listId)
    {
        // Set before the window exists, so the limit holds from its construction to the end of the
        // run. The last argument replaces the value left by the previous run.
        setenv("SONDEL_PROBES_IN_FLIGHT", inFlight, 1);
        // Drops the messages of the run before, which would otherwise be counted into this one's
        // result.
        dialogs.reset();
        View window;
        window.show();
        fill(window);
        const WindowDriver driver(window);
        // A run that does not end in time is recorded together with its limit, and what the window
        // shows by then is still collected.
        EXPECT_TRUE(driver.runToEnd(View::kStartId, 10000)) << inFlight;
        Seen seen;
        seen.rows = driver.rows(listId);
        for (const auto& message : dialogs.messages)
            seen.messages.push_back(message.text);
        // The `template` keyword is required because the type of `window` depends on View.
        if (auto* progress = window.template findChild<QProgressBar*>())
            seen.progress = progress->value();
        return seen;
    }
};

} // namespace

TEST_F(SweepPipeline, NetworkScanShowsWhatTheOneAtATimeWalkShows)
{
    const struct {
        const char* name;
        std::function<void(FakeIcmpNetwork&)> network;
        std::array<const char*, 8> block;
    } cases[] = {
        {"all live, the first answers last",
         [](FakeIcmpNetwork& net) {
             for (int i = 1; i <= 12; ++i) {
                 const std::string host = "192.0.2." + std::to_string(i);
                 net.addHost(host, {0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(i)}, static_cast<std::uint32_t>(i));
                 // The delay falls from 55 ms for the first host to 0 ms for the twelfth. Probes
                 // sent together are thus answered in reverse order, while the rows must still
                 // come in address order.
                 net.setDelay(host, std::chrono::milliseconds(60 - 5 * i));
             }
         },
         {"192", "0", "2", "1", "192", "0", "2", "12"}},
        {"all silent", [](FakeIcmpNetwork&) {}, {"192", "0", "2", "1", "192", "0", "2", "9"}},
        {"live and silent by turns, the silent ones slow",
         [](FakeIcmpNetwork& net) {
             for (int i = 1; i <= 10; ++i) {
                 const std::string host = "192.0.2." + std::to_string(i);
                 if (i % 2)
                     net.addHost(host, {}, static_cast<std::uint32_t>(10 + i));
                 else
                     net.addSilentHost(host);
                 net.setDelay(host, i % 2 ? 0ms : 40ms);
             }
         },
         {"192", "0", "2", "1", "192", "0", "2", "10"}},
        {"a block over two third octets",
         [](FakeIcmpNetwork& net) {
             net.addHost("192.0.2.2", {}, 4);
             net.addHost("192.0.3.1", {}, 9);
             net.setDelay("192.0.2.2", 30ms);
         },
         {"192", "0", "2", "1", "192", "0", "3", "3"}},
        {"an octet above 255 ends the sweep after the rows before it",
         [](FakeIcmpNetwork& net) {
             net.addHost("192.0.2.254", {}, 2);
             // The answer of .254 may still be under way when the sweep meets 256. Its row has to
             // appear all the same, because the one-at-a-time walk has it before it stops.
             net.setDelay("192.0.2.254", 40ms);
         },
         {"192", "0", "2", "250", "192", "0", "2", "260"}},
    };
    for (const auto& c : cases) {
        // The network is shared by all the cases, so hosts of the previous one must go first.
        network.hosts.clear();
        c.network(network);
        const auto fill = [&](CNetScanView& window) { WindowDriver(window).enterOctets(CNetScanView::kOctetIds, c.block); };
        // With one probe allowed the sweep is the plain walk, and its result is the expected value
        // for the run with 64.
        const Seen walked = run<CNetScanView>("1", fill, CNetScanView::kListId);
        const Seen pipelined = run<CNetScanView>("64", fill, CNetScanView::kListId);
        // Two empty results would compare equal and prove nothing, so the walk must have shown at
        // least a row or a message.
        EXPECT_FALSE(walked.rows.isEmpty() && walked.messages.empty()) << c.name;
        EXPECT_EQ(pipelined, walked) << c.name;
    }
}

TEST_F(SweepPipeline, TraceRouteShowsWhatTheOneAtATimeWalkShows)
{
    const struct {
        const char* name;
        // The routers in hop order, with an empty name for a hop that does not answer. The
        // destination follows the last one, so two routers put it at hop 3.
        std::vector<std::string> routers;
        bool destinationAnswers;
        // Two hops with three routers end the trace before the destination at hop 4. Seven hops to
        // a silent destination leave hops 3 to 7 without its answer.
        const char* maxHops;
        std::vector<std::pair<std::string, std::chrono::milliseconds>> delays;
    } cases[] = {
        {"every router answers", {"192.0.2.1", "198.51.100.2"}, true, "30", {}},
        {"a silent first router", {"", "198.51.100.2"}, true, "30", {}},
        {"the first router answers last", {"192.0.2.1", "198.51.100.2"}, true, "30", {{"192.0.2.1", 80ms}}},
        {"a silent destination", {"192.0.2.1", "198.51.100.2"}, false, "7", {}},
        {"Max Hops before the destination", {"192.0.2.1", "198.51.100.2", "203.0.113.1"}, true, "2", {}},
    };
    for (const auto& c : cases) {
        network.hosts.clear();
        // All three routers exist in every case, but only those named in the route given to
        // addRoute() lie on the path.
        network.addHost("192.0.2.1", {}, 1);
        network.addHost("198.51.100.2", {}, 2);
        network.addHost("203.0.113.1", {}, 3);
        if (c.destinationAnswers)
            network.addHost("203.0.113.10", {}, 5);
        else
            network.addSilentHost("203.0.113.10");
        for (const auto& [host, delay] : c.delays)
            network.setDelay(host, delay);
        network.addRoute("203.0.113.10", c.routers);
        const auto fill = [&](CTraceRouteView& window) {
            const WindowDriver driver(window);
            driver.enterText(CTraceRouteView::kHostId, "203.0.113.10");
            driver.enterText(CTraceRouteView::kMaxHopsId, c.maxHops);
        };
        const Seen walked = run<CTraceRouteView>("1", fill, CTraceRouteView::kListId);
        // With 16 probes allowed, hops beyond the destination can be probed before its answer
        // arrives. They must leave no trace in the rows, as the walk never shows them.
        const Seen pipelined = run<CTraceRouteView>("16", fill, CTraceRouteView::kListId);
        EXPECT_FALSE(walked.rows.isEmpty()) << c.name;
        EXPECT_EQ(pipelined, walked) << c.name;
    }
}
