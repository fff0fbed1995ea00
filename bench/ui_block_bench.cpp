// How long a tool window's thread is held while the tool's worker waits on a silent network, and
// how long Stop takes in the middle of that wait. Runs only inside the lab's client namespace
// (bench/ui_block.bench.sh starts it there): every packet goes to a lab address.
//
// Five cases, each its real window (offscreen) waiting on something that never answers:
//   ping         echoes to an unused far address;
//   trace-route  hop 1 while the first router keeps its time-exceeded answers to itself;
//   net-scan     a sweep of unused far addresses, 16 probes in flight;
//   mib-browser  the probe of a host whose SNMP port drops every request;
//   telnet       a connect to a far port that drops every SYN.
// Per case, the worst of several runs: the longest the window's thread left a 1 ms timer waiting
// beyond its millisecond, and the milliseconds from pressing Stop (Telnet: its done action) to the
// end of the run.
// Then Ping's graph: 10,000 echoes to lab-host1 (about one a millisecond, or faster) with the
// graph page shown: the longest hold of the window's thread (ping-graph-hold) and the run's time
// beside ping -n -q -i 0 -c 10000 (ping-graph, -ping, -ratio), and our own cost per echo over
// ping's (ping-graph-own-cost-per-echo).
#include "bench/FarBlockSweep.h"
#include "bench/LabBenchMain.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/sessions/telnet/TelnetTexts.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/LabTopology.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRunsPerCase = 3;
// Long enough to see the window through a good part of an echo's 500 ms, a hop's 3000 ms and a
// connect's 20 s, short enough that Stop still finds the worker waiting.
constexpr auto kWaitBeforeStop = 1000ms;
// The MIB browser gives a host a second for each try of its probe; Stop comes early in the first.
constexpr auto kMibWaitBeforeStop = 30ms;
// Stop joins the worker before it returns; anything near this limit is a failure, not a figure.
constexpr auto kStopLimit = 5s;

// Far-link addresses nobody holds: behind both routers, so the client itself looks nothing up.
constexpr char kSilentFarAddress[] = "203.0.113.50";
// 201 silent addresses: with 16 probes in flight the sweep waits its 500 ms many times over, so
// it is still waiting when Stop comes.
constexpr const char* kSilentFarBlock[8] = {"203", "0", "113", "50", "203", "0", "113", "250"};
constexpr char kSweepInFlight[] = "16";
// The far host drops SYNs to this port (nothing listens there either, but a reset would end the
// connect at once).
constexpr char kSynDroppingPort[] = "2323";

// The figures of one run.
struct Hold {
    double heldMs = 0;
    double stopMs = 0;
};

// What the measurement needs of a window: start its run, tell whether it still waits, press Stop,
// and tell whether the run is over.
struct RunHandle {
    std::function<void()> start;
    std::function<bool()> waiting;
    std::function<void()> stop;
    std::function<bool()> over;
};

// The longest stretch between two ticks of a 1 ms timer on this thread, from begin() to end().
class HoldWatch {
public:
    HoldWatch()
    {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
    }
    void begin()
    {
        longestNs_ = 0;
        sinceTick_.start();
        ticker_.start();
    }
    // Milliseconds the thread was held beyond the timer's own millisecond.
    double end()
    {
        tick();
        ticker_.stop();
        return std::max(0.0, static_cast<double>(longestNs_) / 1e6 - 1.0);
    }

private:
    void tick()
    {
        longestNs_ = std::max(longestNs_, sinceTick_.nsecsElapsed());
        sinceTick_.start();
    }

    QTimer ticker_;
    QElapsedTimer sinceTick_;
    qint64 longestNs_ = 0;
};

// Serves this thread's events for `span`; QTest::qWait would sleep between them and so hold the
// thread itself.
void serveEvents(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Start's own work counts as held time: it is the window's thread too. Nothing when the run ended
// by itself before Stop (so it did not wait as the case means) or Stop did not end it.
std::optional<Hold> measure(const RunHandle& run, std::chrono::milliseconds waitBeforeStop)
{
    HoldWatch watch;
    watch.begin();
    run.start();
    serveEvents(waitBeforeStop);
    Hold hold;
    hold.heldMs = watch.end();
    if (!run.waiting())
        return std::nullopt;
    const auto pressed = Clock::now();
    run.stop();
    while (!run.over()) {
        if (Clock::now() - pressed > kStopLimit)
            return std::nullopt;
        QCoreApplication::processEvents();
    }
    hold.stopMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    return hold;
}


void setField(QWidget& window, int controlId, const char* text)
{
    WindowDriver(window).control<QLineEdit>(controlId)->setText(QString::fromLatin1(text));
}

using FieldTexts = std::vector<std::pair<int, const char*>>;

// A window whose run() tells whether its worker runs, its fields set after it opens (opening sets
// their defaults, the host among them), started and stopped by its buttons.
template <typename Window>
std::optional<Hold> buttonRun(const FieldTexts& fields, int startId, int stopId,
                              std::chrono::milliseconds waitBeforeStop = kWaitBeforeStop)
{
    Window window;
    window.show();
    for (const auto& [controlId, text] : fields)
        setField(window, controlId, text);
    return measure({[&] { WindowDriver(window).control<QPushButton>(startId)->click(); }, [&] { return window.run().isRunning(); },
                    [&] { WindowDriver(window).control<QPushButton>(stopId)->click(); }, [&] { return !window.run().isRunning(); }},
                   waitBeforeStop);
}

std::optional<Hold> pingRun()
{
    return buttonRun<CPingView>({{CPingView::kHostId, kSilentFarAddress}, {CPingView::kRepliesId, "3"}},
                                CPingView::kStartId, CPingView::kStopId);
}

std::optional<Hold> traceRouteRun()
{
    return buttonRun<CTraceRouteView>(
        {{CTraceRouteView::kHostId, lab::kFarAddress}, {CTraceRouteView::kMaxHopsId, "8"}},
        CTraceRouteView::kStartId, CTraceRouteView::kStopId);
}

std::optional<Hold> netScanRun()
{
    FieldTexts octets;
    for (std::size_t i = 0; i < CNetScanView::kOctetIds.size(); ++i)
        octets.emplace_back(CNetScanView::kOctetIds[i], kSilentFarBlock[i]);
    setenv("SONDEL_PROBES_IN_FLIGHT", kSweepInFlight, 1);
    const auto hold = buttonRun<CNetScanView>(octets, CNetScanView::kStartId, CNetScanView::kStopId);
    unsetenv("SONDEL_PROBES_IN_FLIGHT");
    return hold;
}

std::optional<Hold> mibBrowserRun()
{
    return buttonRun<CMibBrowserView>(
        {{CMibBrowserView::kHostId, lab::kHost1Address}, {CMibBrowserView::kObjectIdId, ""}},
        CMibBrowserView::kBrowseId, CMibBrowserView::kStopId, kMibWaitBeforeStop);
}

std::optional<Hold> telnetRun()
{
    CTelnetView window;
    window.setPreset(QString::fromLatin1(lab::kFarAddress), QString::fromLatin1(kSynDroppingPort));
    return measure({[&] { window.show(); }, [&] { return window.connectionState() == kTelnetConnecting; },
                    [&] { window.commandAction(CommandId::Ok)->trigger(); },
                    [&] { return window.connectionState() == kTelnetDisconnected && !window.isVisible(); }},
                   kWaitBeforeStop);
}


// Where a case makes a lab node keep quiet: the node's namespace, the nftables hook and the rule.
struct QuietNode {
    const char* ns;
    const char* hook;
    std::string rule;
};

struct Case {
    const char* name;
    std::function<std::optional<Hold>()> run;
    std::optional<QuietNode> quiet;
};

// The worst of the case's runs, printed; none when a run failed.
std::optional<Hold> measureCase(const Case& each)
{
    std::optional<lab::LabFirewallRule> quiet;
    if (each.quiet) {
        quiet.emplace(each.quiet->ns, each.quiet->hook, each.quiet->rule);
        if (!quiet->added()) {
            std::fprintf(stderr, "ui block bench: %s: could not add the nftables rule in %s\n", each.name,
                         each.quiet->ns);
            return std::nullopt;
        }
    }
    Hold worst;
    for (int run = 0; run < kRunsPerCase; ++run) {
        const std::optional<Hold> one = each.run();
        if (!one) {
            std::fprintf(stderr, "ui block bench: %s: the run was not waiting when Stop came, or Stop did not end it\n",
                         each.name);
            return std::nullopt;
        }
        worst.heldMs = std::max(worst.heldMs, one->heldMs);
        worst.stopMs = std::max(worst.stopMs, one->stopMs);
    }
    std::printf("ui-longest-block-%s: %.1f ms\n", each.name, worst.heldMs);
    std::printf("stop-latency-%s: %.1f ms\n", each.name, worst.stopMs);
    std::fflush(stdout);
    return worst;
}

constexpr int kGraphEchoes = 10000;
constexpr char kPingGraphPeer[] = "ping -n -q -i 0 -c 10000 192.0.2.20";
constexpr auto kGraphRunLimit = 300s;

bool pingGraph()
{
    CPingView window;
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CPingView::kHostId, lab::kHost1Address);
    driver.enterText(CPingView::kRepliesId, QString::number(kGraphEchoes));
    driver.control<QTabWidget>(CPingView::kPagesId)->setCurrentIndex(1);
    auto* list = driver.control<CReportList>(CPingView::kListId);
    HoldWatch watch;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!window.run().isRunning() && list->pendingRowCount() == 0)
            loop.quit();
    });
    watch.begin();
    const auto start = Clock::now();
    driver.click(CPingView::kStartId);
    look.start();
    QTimer::singleShot(kGraphRunLimit, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = bench::secondsSince(start);
    const double held = watch.end();
    const RoundTripStatistics& figures = window.history().statistics();
    if (list->rowCount() != kGraphEchoes || figures.sent() != static_cast<std::uint64_t>(kGraphEchoes)
        || figures.lost() > kGraphEchoes / 100) {
        std::fprintf(stderr, "ping-graph: %d rows, %llu echoes in the graph, %llu lost\n", list->rowCount(),
                     static_cast<unsigned long long>(figures.sent()), static_cast<unsigned long long>(figures.lost()));
        return false;
    }
    const std::optional<double> ping = bench::peerSeconds(kPingGraphPeer);
    if (!ping)
        return false;
    std::printf("ping-graph-hold: %.1f ms\n", held);
    bench::printBesidePeer("ping-graph", seconds, "ping", *ping);
    std::printf("ping-graph-own-cost-per-echo: %.3f ms\n", (seconds - *ping) * 1000.0 / kGraphEchoes);
    std::fflush(stdout);
    return true;
}

} // namespace

namespace {

int measureAll(const std::vector<std::string>& /*chosen*/, RecordingUserDialogs& /*dialogs*/)
{

    const Case cases[] = {
        {"ping", pingRun, std::nullopt},
        {"trace-route", traceRouteRun, QuietNode{"sdl-gw", "output", "icmp type time-exceeded drop"}},
        {"net-scan", netScanRun, std::nullopt},
        {"mib-browser", mibBrowserRun, QuietNode{"sdl-host1", "input", "udp dport 161 drop"}},
        {"telnet", telnetRun,
         QuietNode{"sdl-far", "input", std::string("tcp dport ") + kSynDroppingPort + " tcp flags syn drop"}},
    };
    Hold worst;
    bool complete = true;
    for (const Case& each : cases) {
        const std::optional<Hold> hold = measureCase(each);
        complete = complete && hold.has_value();
        if (hold) {
            worst.heldMs = std::max(worst.heldMs, hold->heldMs);
            worst.stopMs = std::max(worst.stopMs, hold->stopMs);
        }
    }
    if (complete) {
        std::printf("ui-longest-block: %.1f ms\n", worst.heldMs);
        std::printf("stop-latency: %.1f ms\n", worst.stopMs);
    }
    complete = pingGraph() && complete;
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "ui block bench", "bench/ui_block.bench.sh", measureAll);
}
