// The network port scan window (offscreen) against nmap's connect scan in the same run, inside the
// lab's client namespace (bench/portscan.bench.sh starts it there); every packet goes to the
// client's own loopback or to lab-far:
//   portscan-closed-1000    ports 1 to 1000 of 127.0.0.1, where nothing listens, fast mode,
//                           against nmap -sT -n -p1-1000 127.0.0.1;
//   portscan-filtered-1000  ports 1 to 1000 of lab-far with two of them listening and lab-far's
//                           firewall dropping the connects to every other port, fast mode,
//                           against nmap -sT -n -p1-1000 203.0.113.10.
// The closed scan is also taken by the worker alone (NetPortScanThreadProc handing its steps to a
// stand-in user-interface thread that only counts them), so that what the window adds to each
// step shows apart from the probing.
// Times are medians of runs taken in turns. The probe settings it is started with apply
// (SONDEL_PROBES_IN_FLIGHT=64 bash bench/portscan.bench.sh); names of figures on the command line
// choose some of them.
#include "bench/LabBenchMain.h"
#include "bench/BenchSupport.h"
#include "device/scan/CNetPortScanView.h"
#include "device/scan/PortScanThreadProc.h"
#include "device/shell/window/CReportList.h"
#include "device/scan/ScanAddressText.h"
#include "device/shell/run/ProbePipeline.h"
#include "tests/support/LabSockets.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/LabTopology.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QEventLoop>
#include <QRadioButton>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using bench::Clock;
using bench::secondsSince;

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 1000;
constexpr char kLoopback[] = "127.0.0.1";
constexpr char kNmapLoopback[] = "nmap -sT -n -p1-1000 127.0.0.1";
constexpr char kNmapFar[] = "nmap -sT -n -p1-1000 203.0.113.10";
constexpr char kFarNamespace[] = "sdl-far";
// The two ports lab-far serves while the rest are dropped.
const std::set<int> kFarOpen = {42, 389};
constexpr char kFarDropRule[] = "tcp dport != { 42, 389 } drop";
constexpr int kClosedRuns = 7;
constexpr int kFilteredRuns = 3;
constexpr auto kRunLimit = 120s;
// The port scan window's own defaults (CPortScanWindow.cpp), which the settings override.
constexpr int kWindowInFlight = 256;
constexpr int kWindowMostInFlight = 1024;

std::string portsText(const std::set<int>& ports)
{
    std::string text;
    for (const int port : ports)
        text += (text.empty() ? "" : ",") + std::to_string(port);
    return text.empty() ? "none" : text;
}

// Sockets listening on ports of another lab namespace while this object lives. A short-lived
// thread enters the namespace to make each, so every thread of this process stays in the
// client's. Nothing accepts: the few connects of the runs wait in the queue.
class FarListeners {
public:
    FarListeners(const char* ns, const std::set<int>& ports)
    {
        for (const int port : ports) {
            const int fd = lab::listenInNamespace(ns, port);
            if (fd < 0)
                return;
            fds_.push_back(fd);
        }
        ready_ = true;
    }
    ~FarListeners()
    {
        for (const int fd : fds_)
            ::close(fd);
    }
    FarListeners(const FarListeners&) = delete;
    FarListeners& operator=(const FarListeners&) = delete;

    bool ready() const { return ready_; }

private:
    std::vector<int> fds_;
    bool ready_ = false;
};

// One scan by either tool: its wall time and the open ports it reported.
struct Scan {
    bool done = false;
    double seconds = 0;
    std::set<int> open;
};

// The port scan window over ports 1 to 1000 of `address` in fast mode, from Start to its finish
// message. A 1 ms timer looks for the end, so that it is seen within a millisecond without sleeping
// between events.
Scan scanWithWindow(const char* address, RecordingUserDialogs& dialogs)
{
    CNetPortScanView window;
    window.show();
    const WindowDriver driver(window);
    // The end field too: its default would make the walk a block reaching far past the lab.
    driver.enterText(CNetPortScanView::kStartAddressId, QString::fromLatin1(address));
    driver.enterText(CNetPortScanView::kEndAddressId, QString::fromLatin1(address));
    driver.control<QRadioButton>(CPortScanWindow::kFastId)->click();
    driver.control<QRadioButton>(CPortScanWindow::kRangeModeId)->click();
    driver.enterText(CNetPortScanView::kFirstPortId, QString::number(kFirstPort));
    driver.enterText(CNetPortScanView::kLastPortId, QString::number(kLastPort));
    dialogs.reset();

    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!dialogs.messages.empty() && !window.run().isRunning())
            loop.quit();
    });
    Scan scan;
    const auto start = Clock::now();
    driver.click(CNetPortScanView::kStartId);
    look.start();
    QTimer::singleShot(kRunLimit, &loop, &QEventLoop::quit);
    loop.exec();
    scan.seconds = secondsSince(start);
    const auto rows = driver.control<CReportList>(CNetPortScanView::kListId)->allRows();
    scan.done = dialogs.messages.size() == 1
                && dialogs.messages[0].text == "Portscan finish " + std::to_string(rows.size()) + " open Ports found";
    for (const QStringList& row : rows)
        scan.open.insert(row.value(1).toInt());
    if (!scan.done)
        std::fprintf(stderr, "portscan bench: the window's scan of %s did not finish as it should\n", address);
    return scan;
}

ProbeLimits windowLimits()
{
    return probeLimitsFromSettings(kWindowInFlight, kWindowMostInFlight, std::chrono::microseconds(0));
}

// The network port scan's worker over the same ports, on this thread as on a run's worker, its
// steps taken by a stand-in user-interface thread that keeps the open ones.
Scan scanWithWorker(const char* address)
{
    bench::CallQueue ui;
    NetPortScanJob job;
    const std::array<int, 4> octets = splitAddressOctets(address);
    job.startOctets = octets;
    job.endOctets = octets;
    job.listMode = 0;
    job.firstPort = kFirstPort;
    job.lastPort = kLastPort;
    Scan scan;
    int steps = 0;
    job.channel = platform::StepChannel::create([&ui](std::function<void()> call) { ui.post(std::move(call)); },
                                               [&](int message) {
                                                   if (message != WM_PROBE_STEP)
                                                       return 0;
                                                   ++steps;
                                                   if (job.result == PortProbeResult::Open)
                                                       scan.open.insert(job.currentPort);
                                                   return 0;
                                               });
    const auto start = Clock::now();
    {
        const platform::ScopedInterrupt wakeable(job.interrupt);
        NetPortScanThreadProc(job, windowLimits());
    }
    scan.seconds = secondsSince(start);
    scan.done = job.finished.load() == 1 && steps == kLastPort - kFirstPort + 1;
    if (!scan.done)
        std::fprintf(stderr, "portscan bench: the worker's scan of %s did not hand over every port\n", address);
    return scan;
}

// nmap's connect scan: its wall time and the ports its report lists as open.
Scan scanWithNmap(const char* command)
{
    Scan scan;
    const auto start = Clock::now();
    const lab::CommandResult result = lab::runCommand(command, false);
    scan.seconds = secondsSince(start);
    scan.done = result.status == 0 && result.output.find("Nmap done: 1 IP address (1 host up)") != std::string::npos;
    if (!scan.done) {
        std::fprintf(stderr, "portscan bench: %s failed:\n%s\n", command, result.output.c_str());
        return scan;
    }
    static const std::regex openLine(R"(^(\d+)/tcp\s+open\s)");
    std::istringstream lines(result.output);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, openLine))
            scan.open.insert(std::stoi(match[1].str()));
    }
    return scan;
}

void printSeconds(const std::string& name, const std::vector<double>& seconds)
{
    std::printf("%s: %.3f s\n", name.c_str(), bench::median(seconds));
}

// The window and nmap in turns, and the worker alone with them when `withWorker`, `runs` times
// each; false when a scan failed or one found other ports open than `expected`.
bool compare(const std::string& name, const char* address, const char* nmapCommand, const std::set<int>& expected,
             int runs, bool withWorker, RecordingUserDialogs& dialogs)
{
    std::vector<double> ours;
    std::vector<double> nmap;
    std::vector<double> worker;
    std::set<int> oursOpen;
    std::set<int> nmapOpen;
    for (int run = 0; run < runs; ++run) {
        std::vector<Scan> scans = {scanWithWindow(address, dialogs), scanWithNmap(nmapCommand)};
        if (withWorker)
            scans.push_back(scanWithWorker(address));
        for (const Scan& scan : scans) {
            if (!scan.done)
                return false;
        }
        ours.push_back(scans[0].seconds);
        nmap.push_back(scans[1].seconds);
        oursOpen = scans[0].open;
        nmapOpen = scans[1].open;
        if (withWorker)
            worker.push_back(scans[2].seconds);
        const char* const tools[] = {"the window", "nmap", "the worker"};
        for (std::size_t i = 0; i < scans.size(); ++i) {
            if (scans[i].open != expected) {
                std::fprintf(stderr, "%s: %s found %s open, not %s\n", name.c_str(), tools[i],
                             portsText(scans[i].open).c_str(), portsText(expected).c_str());
                return false;
            }
        }
    }
    printSeconds(name, ours);
    printSeconds(name + "-nmap", nmap);
    std::printf("%s-ratio: %.3f\n", name.c_str(), bench::median(ours) / bench::median(nmap));
    if (withWorker) {
        printSeconds(name + "-worker", worker);
        std::printf("%s-worker-ratio: %.3f\n", name.c_str(), bench::median(worker) / bench::median(nmap));
    }
    std::printf("%s-open: %s\n", name.c_str(), portsText(oursOpen).c_str());
    std::printf("%s-nmap-open: %s\n", name.c_str(), portsText(nmapOpen).c_str());
    std::printf("%s-in-flight: %d\n", name.c_str(), windowLimits().inFlight);
    std::fflush(stdout);
    return true;
}

bool closed1000(RecordingUserDialogs& dialogs)
{
    return compare("portscan-closed-1000", kLoopback, kNmapLoopback, {}, kClosedRuns, true, dialogs);
}

bool filtered1000(RecordingUserDialogs& dialogs)
{
    const FarListeners listeners(kFarNamespace, kFarOpen);
    const lab::LabFirewallRule dropped(kFarNamespace, "input", kFarDropRule, "sondel_portscan_bench");
    if (!listeners.ready() || !dropped.added()) {
        std::fprintf(stderr, "portscan-filtered-1000: could not open the listeners or add the rule in %s\n",
                     kFarNamespace);
        return false;
    }
    return compare("portscan-filtered-1000", lab::kFarAddress, kNmapFar, kFarOpen, kFilteredRuns, false, dialogs);
}

// Every figure behind the client's guard rule: should a scan ever reach past loopback and the
// lab, the client drops what would go there.
int measureAll(const std::vector<std::string>& chosen, RecordingUserDialogs& dialogs)
{
    const lab::LabFirewallRule guard("", "output",
                                     "ip daddr != { 127.0.0.0/8, 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24 } drop",
                                     "sondel_portscan_bench_guard");
    if (!guard.added()) {
        std::fprintf(stderr, "portscan bench: could not add the client's guard rule\n");
        return 1;
    }
    const struct {
        const char* name;
        bool (*measure)(RecordingUserDialogs&);
    } figures[] = {
        {"portscan-closed-1000", closed1000},
        {"portscan-filtered-1000", filtered1000},
    };
    return bench::measureChosen(figures, chosen, dialogs) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "portscan bench", "bench/portscan.bench.sh", measureAll);
}
