// A full MIB-II walk (empty Object ID) of the lab's SNMP agent, against net-snmp's snmpwalk of
// 1.3.6.1.2.1 in the same run; and the system and interfaces groups of the same agent behind a
// link that adds 80 ms (the far host's port 1161, tests/lab/peers.d/snmpd.sh), the
// window against snmpwalk -v1. Runs only inside the lab (bench/mib_walk.bench.sh starts it
// there): it asks the far lab host and nothing else.
//
// Figures, each the median of several walks:
//   engine: MibBrowseThreadProc with the rows handed to a stand-in user-interface thread;
//   window: the MIB browser window on the offscreen platform, BROWSE to the end of the run;
//   wan: the window's two walks, one group each, against snmpwalk's two.
//
// Versions 2c and 3, each figure ours over the peer's time:
//   mib-bulk-walk-wan: the walk of the system and interfaces groups behind the 80 ms link, the
//     window in version 2c against snmpbulkwalk -v2c, and against the window's own version 1
//     walk of the same;
//   mib-bulk-walk-lan: the full MIB-II walk of the agent, the window in version 2c against
//     snmpbulkwalk -v2c;
//   mib-v3-walk: the same walk in version 3 at authPriv (SHA-256, AES-128) against snmpwalk -v3
//     with the same user.
#include "bench/LabBenchMain.h"
#include "bench/BenchSupport.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/MibBrowseJob.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/LabTopology.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;
// A walk over the slow link takes seconds; fewer of them still give a steady median.
constexpr int kWanRuns = 3;
constexpr std::uint16_t kSlowLinkPort = 1161;

struct Walk {
    double ms = -1;
    int rows = 0;
};

// The lab agent's version 3 user for the benchmark (tests/lab/peers.d/snmpd.sh).
snmp::Settings v3User()
{
    snmp::Settings settings;
    settings.version = snmp::Version::V3;
    settings.user.name = "labsha256";
    settings.user.level = snmp::SecurityLevel::AuthPriv;
    settings.user.auth = snmp::AuthProtocol::Sha256;
    settings.user.authPassphrase = "sha256-lab-pass";
    settings.user.priv = snmp::PrivProtocol::Aes128;
    settings.user.privPassphrase = "aes256-lab-pass";
    return settings;
}
constexpr char kV3Options[] = "-v3 -u labsha256 -l authPriv -a SHA-256 -A sha256-lab-pass -x AES -X aes256-lab-pass";

snmp::Settings v2c()
{
    snmp::Settings settings;
    settings.version = snmp::Version::V2c;
    return settings;
}

Walk walkWithEngine(const std::string& agent, const snmp::Settings& settings = {})
{
    bench::CallQueue ui;
    std::vector<std::pair<std::string, std::string>> rows;
    MibBrowseJob job;
    job.hostText = agent;
    job.communityText = "mirlon";
    job.settings = settings;
    job.channel = platform::StepChannel::create([&ui](std::function<void()> call) { ui.post(std::move(call)); },
                                               [&](int message) {
                                                   if (message == WM_MIB_ROW)
                                                       rows.emplace_back(job.resultObjectIdText, job.resultValueText);
                                                   if (message == WM_MIB_ROWS)
                                                       for (const snmp::WalkRow& row : job.resultRows)
                                                           rows.emplace_back(row.objectIdText, row.valueText);
                                                   return 0;
                                               });
    const auto started = Clock::now();
    MibBrowseThreadProc(job);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (job.finished.load() != 1 || !job.errorText.empty()) {
        std::fprintf(stderr, "engine walk did not end normally: %s\n", job.errorText.c_str());
        return {};
    }
    return {ms, static_cast<int>(rows.size())};
}

Walk walkWithWindow(const std::string& agent, const char* objectId = "", std::uint16_t port = kSnmpAgentPort,
                    const snmp::Settings& settings = {})
{
    CMibBrowserView window;
    window.setAgentPortForTests(port);
    window.setSettings(settings);
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CMibBrowserView::kHostId, QString::fromStdString(agent));
    driver.enterText(CMibBrowserView::kObjectIdId, QString::fromLatin1(objectId));
    auto* browse = driver.control<QPushButton>(CMibBrowserView::kBrowseId);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        const MibBrowseJob* job = window.job();
        if (!window.run().isRunning() && job && window.resultList()->rowCount() >= job->rowCount.load())
            loop.quit();
    });
    const auto started = Clock::now();
    browse->click();
    check.start(5);
    loop.exec();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (!window.job() || window.job()->finished.load() != 1) {
        std::fprintf(stderr, "window walk did not end normally\n");
        return {};
    }
    return {ms, window.resultList()->rowCount()};
}

// net-snmp's `tool` with `options` (version and credentials).
Walk walkWithNetSnmp(const std::string& tool, const std::string& options, const std::string& agent,
                     const char* objectId = "1.3.6.1.2.1")
{
    const std::string command = tool + " " + options + " " + agent + " " + objectId + " 2>/dev/null";
    const auto started = Clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[65536];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    const int status = ::pclose(pipe);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (status != 0)
        return {};
    int rows = 0;
    for (std::size_t at = output.find(" = "); at != std::string::npos; at = output.find(" = ", at + 3)) {
        const std::size_t lineStart = output.rfind('\n', at);
        const std::size_t first = lineStart == std::string::npos ? 0 : lineStart + 1;
        // One row per line that begins with an Object ID; a value's own " = " does not count.
        if (output.compare(first, 4, "iso.") == 0 || output.compare(first, 1, ".") == 0) {
            ++rows;
            at = output.find('\n', at);
            if (at == std::string::npos)
                break;
        }
    }
    return {ms, rows};
}

Walk walkWithSnmpwalk(const std::string& agent, const char* objectId = "1.3.6.1.2.1")
{
    return walkWithNetSnmp("snmpwalk", "-v1 -c mirlon", agent, objectId);
}

// The median of `runs` walks of each kind, taken in turns so that a busy moment of the machine
// falls on all of them alike.
bool measure(const std::vector<std::function<Walk()>>& kinds, std::vector<Walk>& results, int runs = kRuns,
             bool warmUp = true)
{
    std::vector<std::vector<double>> times(kinds.size());
    results.assign(kinds.size(), Walk{});
    for (const auto& walk : kinds)
        if (warmUp)
            walk(); // warms caches on both ends
    for (int run = 0; run < runs; ++run) {
        for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
            const Walk one = kinds[kind]();
            if (one.ms < 0)
                return false;
            times[kind].push_back(one.ms);
            results[kind].rows = one.rows;
        }
    }
    for (std::size_t kind = 0; kind < kinds.size(); ++kind)
        results[kind].ms = bench::median(times[kind]);
    return true;
}

// One walk after the other, their times and rows added up.
Walk inTurn(const std::vector<std::function<Walk()>>& walks)
{
    Walk all{0, 0};
    for (const auto& walk : walks) {
        const Walk one = walk();
        if (one.ms < 0)
            return {};
        all.ms += one.ms;
        all.rows += one.rows;
    }
    return all;
}

} // namespace

namespace {

void printPair(const char* name, const Walk& ours, const Walk& peer, const char* peerName)
{
    std::printf("%s-%s: %.1f ms\n", name, peerName, peer.ms);
    std::printf("%s-%s-rows: %d rows\n", name, peerName, peer.rows);
    std::printf("%s: %.1f ms\n", name, ours.ms);
    std::printf("%s-rows: %d rows\n", name, ours.rows);
}

bool measureBulkAndV3(const std::string& agent, const std::string& slowLink)
{
    std::vector<Walk> lan;
    if (!measure({[&] { return walkWithNetSnmp("snmpbulkwalk", "-v2c -c mirlon", agent); },
                  [&] { return walkWithEngine(agent, v2c()); },
                  [&] { return walkWithWindow(agent, "", kSnmpAgentPort, v2c()); }},
                 lan)) {
        std::fprintf(stderr, "mib walk bench: a version 2c walk failed\n");
        return false;
    }
    printPair("mib-bulk-walk-lan", lan[2], lan[0], "snmpbulkwalk");
    std::printf("mib-bulk-walk-lan-engine: %.1f ms\n", lan[1].ms);
    std::printf("mib-bulk-walk-lan-engine-ratio: %.2f\n", lan[1].ms / lan[0].ms);
    std::printf("mib-bulk-walk-lan-ratio: %.2f\n", lan[2].ms / lan[0].ms);
    std::fflush(stdout);

    std::vector<Walk> v3;
    if (!measure({[&] { return walkWithNetSnmp("snmpwalk", kV3Options, agent); },
                  [&] { return walkWithEngine(agent, v3User()); },
                  [&] { return walkWithWindow(agent, "", kSnmpAgentPort, v3User()); }},
                 v3)) {
        std::fprintf(stderr, "mib walk bench: a version 3 walk failed\n");
        return false;
    }
    printPair("mib-v3-walk", v3[2], v3[0], "snmpwalk");
    std::printf("mib-v3-walk-engine: %.1f ms\n", v3[1].ms);
    std::printf("mib-v3-walk-engine-ratio: %.2f\n", v3[1].ms / v3[0].ms);
    std::printf("mib-v3-walk-ratio: %.2f\n", v3[2].ms / v3[0].ms);
    std::fflush(stdout);

    // Behind the 80 ms link every request waits: the walk of the system and interfaces groups,
    // as the version 1 figure above takes it (the whole of MIB-II, thousands of rows, would keep
    // the version 1 walk at it for over ten minutes).
    std::vector<Walk> wan;
    if (!measure({[&] {
                      return inTurn({[&] { return walkWithNetSnmp("snmpbulkwalk", "-v2c -c mirlon", slowLink, "1.3.6.1.2.1.1"); },
                                     [&] { return walkWithNetSnmp("snmpbulkwalk", "-v2c -c mirlon", slowLink, "1.3.6.1.2.1.2"); }});
                  },
                  [&] {
                      return inTurn({[&] { return walkWithWindow(agent, "1", kSlowLinkPort, v2c()); },
                                     [&] { return walkWithWindow(agent, "2", kSlowLinkPort, v2c()); }});
                  },
                  [&] {
                      return inTurn({[&] { return walkWithWindow(agent, "1", kSlowLinkPort); },
                                     [&] { return walkWithWindow(agent, "2", kSlowLinkPort); }});
                  }},
                 wan, kWanRuns)) {
        std::fprintf(stderr, "mib walk bench: a walk over the slow link failed\n");
        return false;
    }
    const Walk& v1 = wan[2];
    printPair("mib-bulk-walk-wan", wan[1], wan[0], "snmpbulkwalk");
    std::printf("mib-bulk-walk-wan-v1: %.1f ms\n", v1.ms);
    std::printf("mib-bulk-walk-wan-v1-rows: %d rows\n", v1.rows);
    std::printf("mib-bulk-walk-wan-ratio: %.2f\n", wan[1].ms / wan[0].ms);
    std::printf("mib-bulk-walk-wan-v1-ratio: %.2f\n", wan[1].ms / v1.ms);
    return true;
}

int measureAll(const std::vector<std::string>& /*chosen*/, RecordingUserDialogs& /*dialogs*/)
{
    const std::string agent = lab::kFarAddress;

    std::vector<Walk> walks;
    if (!measure({[&] { return walkWithSnmpwalk(agent); }, [&] { return walkWithEngine(agent); },
                  [&] { return walkWithWindow(agent); }},
                 walks)) {
        std::fprintf(stderr, "mib walk bench: a walk failed\n");
        return 1;
    }
    const Walk& snmpwalk = walks[0];
    const Walk& engine = walks[1];
    const Walk& window = walks[2];

    std::printf("mib-walk-snmpwalk: %.1f ms\n", snmpwalk.ms);
    std::printf("mib-walk-snmpwalk-rows: %d rows\n", snmpwalk.rows);
    std::printf("mib-walk-engine: %.1f ms\n", engine.ms);
    std::printf("mib-walk-engine-rows: %d rows\n", engine.rows);
    std::printf("mib-walk-window: %.1f ms\n", window.ms);
    std::printf("mib-walk-window-rows: %d rows\n", window.rows);
    std::printf("mib-walk-engine-ratio: %.2f\n", engine.ms / snmpwalk.ms);
    std::printf("mib-walk-window-ratio: %.2f\n", window.ms / snmpwalk.ms);
    std::fflush(stdout);

    std::vector<Walk> wan;
    const std::string slowLink = agent + ":" + std::to_string(kSlowLinkPort);
    if (!measure({[&] {
                      return inTurn({[&] { return walkWithSnmpwalk(slowLink, "1.3.6.1.2.1.1"); },
                                     [&] { return walkWithSnmpwalk(slowLink, "1.3.6.1.2.1.2"); }});
                  },
                  [&] {
                      return inTurn({[&] { return walkWithWindow(agent, "1", kSlowLinkPort); },
                                     [&] { return walkWithWindow(agent, "2", kSlowLinkPort); }});
                  }},
                 wan, kWanRuns)) {
        std::fprintf(stderr, "mib walk bench: a walk over the slow link failed\n");
        return 1;
    }
    std::printf("mib-walk-wan-snmpwalk: %.1f ms\n", wan[0].ms);
    std::printf("mib-walk-wan-snmpwalk-rows: %d rows\n", wan[0].rows);
    std::printf("mib-walk-wan: %.1f ms\n", wan[1].ms);
    std::printf("mib-walk-wan-rows: %d rows\n", wan[1].rows);
    std::printf("mib-walk-wan-ratio: %.2f\n", wan[1].ms / wan[0].ms);
    std::fflush(stdout);
    return measureBulkAndV3(agent, slowLink) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "mib walk bench", "bench/mib_walk.bench.sh", measureAll);
}
