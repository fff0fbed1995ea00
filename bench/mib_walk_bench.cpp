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

Walk walkWithEngine(const std::string& agent)
{
    bench::CallQueue ui;
    std::vector<std::pair<std::string, std::string>> rows;
    MibBrowseJob job;
    job.hostText = agent;
    job.communityText = "mirlon";
    job.channel = platform::StepChannel::create([&ui](std::function<void()> call) { ui.post(std::move(call)); },
                                               [&](int message) {
                                                   if (message == WM_MIB_ROW)
                                                       rows.emplace_back(job.resultObjectIdText, job.resultValueText);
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

Walk walkWithWindow(const std::string& agent, const char* objectId = "", std::uint16_t port = kSnmpAgentPort)
{
    CMibBrowserView window;
    window.setAgentPortForTests(port);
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

Walk walkWithSnmpwalk(const std::string& agent, const char* objectId = "1.3.6.1.2.1")
{
    const std::string command = "snmpwalk -v1 -c mirlon " + agent + " " + objectId + " 2>/dev/null";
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

// The median of `runs` walks of each kind, taken in turns so that a busy moment of the machine
// falls on all of them alike.
bool measure(const std::vector<std::function<Walk()>>& kinds, std::vector<Walk>& results, int runs = kRuns)
{
    std::vector<std::vector<double>> times(kinds.size());
    results.assign(kinds.size(), Walk{});
    for (const auto& walk : kinds)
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
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "mib walk bench", "bench/mib_walk.bench.sh", measureAll);
}
