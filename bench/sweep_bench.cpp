// Network Scan and Trace Route with their probes in flight together, each beside its peer in the
// same run, taken through the real windows (offscreen) inside the lab's client namespace
// (bench/sweep.bench.sh starts it there); every packet goes to a lab address:
//   sweep-silent-24           a Network Scan of 203.0.113.1-254 (only the far router .1 and lab-far
//                             .10 answer) against fping -q -r0 -t500 -g over the same block;
//   trace-silent-destination  a Trace Route, Max Hops 30, to 203.0.113.77, which the second router
//                             drops, against traceroute -n -q 1 -w 3 -m 30;
//   trace6-silent-destination the same over IPv6, to 2001:db8:3::77, against
//                             traceroute -6 -n -q 1 -w 3 -m 30;
//   sweep-live-rows           the rows of a pipelined and a one-at-a-time sweep of 192.0.2.1-30,
//                             and the pipelined sweep's time (sweep-live-rows-time) against
//                             fping -a -r0 -t500 -g over the same addresses (-fping, -ratio) and
//                             against the one-at-a-time walk (-one-at-a-time, -one-at-a-time-ratio),
//                             the client's neighbours forgotten before each;
//   trace-rounds              a Trace Route of 10 rounds to lab-far (203.0.113.10) through both
//                             routers against mtr --report -c 10 -n (-mtr, -ratio).
// The probe settings it is started with apply (SONDEL_PROBES_IN_FLIGHT=256 bash bench/sweep.bench.sh);
// names of figures on the command line choose some of them.
#include "bench/LabBenchMain.h"
#include "bench/FarBlockSweep.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/LabTopology.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

using namespace std::chrono_literals;
using bench::Clock;
using bench::forgetFarNeighbours;
using bench::kFarBlockSize;
using bench::peerSeconds;
using bench::secondsSince;

namespace {

using Octets = std::array<const char*, 8>;

constexpr Octets kFarBlock = {"203", "0", "113", "1", "203", "0", "113", "254"};
// Behind the second router, which drops whatever is forwarded to it: no host, no unreachable
// answer, only the routers' time-exceeded for the first two hops.
constexpr char kSilentDestination[] = "203.0.113.77";
constexpr char kTraceRouteSilent[] = "traceroute -n -q 1 -w 3 -m 30 203.0.113.77";
constexpr char kSilentDestination6[] = "2001:db8:3::77";
constexpr char kTraceRouteSilent6[] = "traceroute -6 -n -q 1 -w 3 -m 30 2001:db8:3::77";
constexpr int kMaxHops = 30;
constexpr Octets kLiveBlock = {"192", "0", "2", "1", "192", "0", "2", "30"};
// One echo each and 500 ms for its answer, as a Network Scan sends them.
constexpr char kFpingLiveBlock[] = "fping -a -r0 -t500 -g 192.0.2.1 192.0.2.30";
constexpr auto kRunLimit = 120s;
constexpr int kTraceRounds = 10;
constexpr char kMtrRounds[] = "mtr --report --report-cycles 10 --no-dns 203.0.113.10";

// A finished run of a window: its rows, its wall time from Start, and whether it ended in time.
struct Run {
    QList<QStringList> rows;
    double seconds = 0;
    bool ended = false;
};

// Presses Start and serves this thread's events until the run ends; a 1 ms timer looks, so that
// the end is seen within a millisecond without sleeping between events.
template <typename Window>
Run runWindow(Window& window, int startId, int listId)
{
    const WindowDriver driver(window);
    Run run;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!window.run().isRunning())
            loop.quit();
    });
    const auto start = Clock::now();
    driver.click(startId);
    look.start();
    QTimer::singleShot(kRunLimit, &loop, &QEventLoop::quit);
    loop.exec();
    run.seconds = secondsSince(start);
    run.ended = !window.run().isRunning();
    QApplication::processEvents();
    run.rows = driver.control<CReportList>(listId)->allRows();
    return run;
}

// A Network Scan of `block`; `inFlight` sets SONDEL_PROBES_IN_FLIGHT for this run only (nullptr:
// as the bench was started).
Run sweep(const Octets& block, const char* inFlight)
{
    const char* setting = std::getenv("SONDEL_PROBES_IN_FLIGHT");
    const std::optional<std::string> before = setting ? std::optional<std::string>(setting) : std::nullopt;
    if (inFlight)
        setenv("SONDEL_PROBES_IN_FLIGHT", inFlight, 1);
    CNetScanView window;
    window.show();
    for (std::size_t i = 0; i < block.size(); ++i)
        WindowDriver(window).enterText(CNetScanView::kOctetIds[i], QString::fromLatin1(block[i]));
    Run run = runWindow(window, CNetScanView::kStartId, CNetScanView::kListId);
    if (before)
        setenv("SONDEL_PROBES_IN_FLIGHT", before->c_str(), 1);
    else
        unsetenv("SONDEL_PROBES_IN_FLIGHT");
    return run;
}

bool sweepSilent24(const RecordingUserDialogs& dialogs)
{
    forgetFarNeighbours();
    const Run ours = sweep(kFarBlock, nullptr);
    bool right = ours.ended && ours.rows.size() == kFarBlockSize && dialogs.messages.empty();
    for (const QStringList& row : ours.rows) {
        const bool live = row.value(1) == QLatin1String(lab::kRouter2FarAddress)
                          || row.value(1) == QLatin1String(lab::kFarAddress);
        right = right && row.value(4) == (live ? QStringLiteral("64") : QStringLiteral("down"));
    }
    if (!right) {
        std::fprintf(stderr, "sweep-silent-24: the sweep did not give %d rows, two of them live\n", kFarBlockSize);
        return false;
    }
    forgetFarNeighbours();
    const std::optional<double> fping = peerSeconds(bench::kFpingFarBlock);
    if (!fping)
        return false;
    bench::printBesidePeer("sweep-silent-24", ours.seconds, "fping", *fping);
    return true;
}


// A trace to `destination`, which the second router drops, beside `peer` (traceroute).
bool traceSilent(const RecordingUserDialogs& dialogs, const char* figure, const char* family,
                 const char* destination, const char* peer)
{
    const lab::LabFirewallRule firewall("sdl-r2", "forward", std::string(family) + " daddr " + destination + " drop",
                                        "sondel_lab_rule", family);
    if (!firewall.added()) {
        std::fprintf(stderr, "%s: could not add the nftables rule in sdl-r2\n", figure);
        return false;
    }
    CTraceRouteView window;
    window.show();
    WindowDriver(window).enterText(CTraceRouteView::kHostId, QString::fromLatin1(destination));
    WindowDriver(window).enterText(CTraceRouteView::kMaxHopsId, QString::number(kMaxHops));
    const Run ours = runWindow(window, CTraceRouteView::kStartId, CTraceRouteView::kListId);
    bool right = ours.ended && ours.rows.size() == kMaxHops && dialogs.messages.empty();
    for (int hop = 3; right && hop <= kMaxHops; ++hop)
        right = ours.rows[hop - 1].value(1) == QStringLiteral("*");
    if (!right) {
        std::fprintf(stderr, "%s: the trace did not give %d hops, all silent after the second\n", figure, kMaxHops);
        return false;
    }
    const std::optional<double> traceroute = peerSeconds(peer);
    if (!traceroute)
        return false;
    bench::printBesidePeer(figure, ours.seconds, "traceroute", *traceroute);
    return true;
}

// Ten rounds to the far host: three hops each, every one answered.
bool traceRounds(const RecordingUserDialogs& dialogs)
{
    CTraceRouteView window;
    window.show();
    WindowDriver(window).enterText(CTraceRouteView::kHostId, QString::fromLatin1(lab::kFarAddress));
    WindowDriver(window).enterText(CTraceRouteView::kRoundsId, QString::number(kTraceRounds));
    const Run ours = runWindow(window, CTraceRouteView::kStartId, CTraceRouteView::kListId);
    bool right = ours.ended && ours.rows.size() == 3 && dialogs.messages.empty();
    for (const QStringList& hop : ours.rows)
        right = right && hop.value(1) == QStringLiteral("0.0%") && hop.value(2).toInt() == kTraceRounds;
    if (!right) {
        std::fprintf(stderr, "trace-rounds: the trace did not give 3 hops of %d answered rounds\n", kTraceRounds);
        return false;
    }
    const std::optional<double> mtr = peerSeconds(kMtrRounds);
    if (!mtr)
        return false;
    bench::printBesidePeer("trace-rounds", ours.seconds, "mtr", *mtr);
    return true;
}

bool traceSilentDestination(const RecordingUserDialogs& dialogs)
{
    return traceSilent(dialogs, "trace-silent-destination", "ip", kSilentDestination, kTraceRouteSilent);
}

bool traceSilentDestination6(const RecordingUserDialogs& dialogs)
{
    return traceSilent(dialogs, "trace6-silent-destination", "ip6", kSilentDestination6, kTraceRouteSilent6);
}

// The rows as both sweeps must agree on them: the round-trip time differs from run to run, so
// only whether a row has one counts.
QList<QStringList> comparable(QList<QStringList> rows)
{
    for (QStringList& row : rows)
        row[3] = row.value(3).isEmpty() ? QString() : QStringLiteral("(time)");
    return rows;
}

// The client forgets its neighbours on the client link, so that each sweep of it resolves the
// same addresses afresh whichever tool went before.
void forgetClientNeighbours()
{
    lab::runCommand(std::string("ip neigh flush dev ") + lab::kClientInterface);
}

bool sweepLiveRows(const RecordingUserDialogs& dialogs)
{
    forgetClientNeighbours();
    const Run pipelined = sweep(kLiveBlock, nullptr);
    forgetClientNeighbours();
    const Run walked = sweep(kLiveBlock, "1");
    if (!pipelined.ended || !walked.ended || !dialogs.messages.empty()) {
        std::fprintf(stderr, "sweep-live-rows: a sweep did not end by itself\n");
        return false;
    }
    const bool identical = comparable(pipelined.rows) == comparable(walked.rows);
    std::printf("sweep-live-rows-identical: %d\n", identical ? 1 : 0);
    std::printf("sweep-live-rows: %lld rows\n", static_cast<long long>(pipelined.rows.size()));
    forgetClientNeighbours();
    const std::optional<double> fping = peerSeconds(kFpingLiveBlock);
    if (!fping)
        return false;
    bench::printBesidePeer("sweep-live-rows-time", pipelined.seconds, "fping", *fping);
    std::printf("sweep-live-rows-time-one-at-a-time: %.3f s\n", walked.seconds);
    std::printf("sweep-live-rows-time-one-at-a-time-ratio: %.3f\n", pipelined.seconds / walked.seconds);
    std::fflush(stdout);
    return identical;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "sweep bench", "bench/sweep.bench.sh",
                               [](const std::vector<std::string>& chosen, const RecordingUserDialogs& dialogs) {
                                   const struct {
                                       const char* name;
                                       bool (*measure)(const RecordingUserDialogs&);
                                   } figures[] = {
                                       {"sweep-silent-24", sweepSilent24},
                                       {"trace-silent-destination", traceSilentDestination},
                                       {"trace6-silent-destination", traceSilentDestination6},
                                       {"sweep-live-rows", sweepLiveRows},
                                       {"trace-rounds", traceRounds},
                                   };
                                   return bench::measureChosen(figures, chosen, dialogs) ? 0 : 1;
                               });
}
