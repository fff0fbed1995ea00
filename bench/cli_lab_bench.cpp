// sondel-cli beside its peers inside the lab's client namespace (bench/cli.bench.sh starts it
// there), each figure the median of runs taken in turns:
//   cli-sweep-silent-24 - seconds from exec to exit of `sondel-cli scan` over the far block
//                         203.0.113.1 to .254 (only .1 and .10 answer), against
//                         fping -q -r0 -t500 -g over the same block (-fping, -ratio) and against
//                         the Network Scan window's sweep of it from Start (-window, -window-ratio);
//   cli-ping-start      - milliseconds from exec of `sondel-cli ping 192.0.2.20 --count 1` to the
//                         arrival of its first echo request at lab-host1 (a raw socket there
//                         notes it), against iputils `ping -n -c 1` (-ping, -ratio).
// Before every run the routers and the client forget their neighbours, so that no run inherits
// another's lookups.
#include "bench/BenchSupport.h"
#include "bench/FarBlockSweep.h"
#include "bench/LabBenchMain.h"
#include "device/icmp/CNetScanView.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabEchoListener.h"
#include "tests/support/LabTopology.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kSweepRuns = 5;
constexpr int kStartRuns = 21;
constexpr char kFirstFar[] = "203.0.113.1";
constexpr char kLastFar[] = "203.0.113.254";
constexpr char kEchoTarget[] = "192.0.2.20"; // lab-host1, on the client's link
constexpr char kEchoTargetNamespace[] = "sdl-host1";

// Starts `arguments` with standard output and error on /dev/null; its process id, or -1.
pid_t spawn(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status of `pid`, or -1 when it did not exit by itself.
int exitStatusOf(pid_t pid)
{
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Seconds from exec to exit of `arguments`; nothing when it failed (`most` is the highest exit
// status that still means a finished run: both fping and sondel-cli say 1 for silent targets).
std::optional<double> runSeconds(const std::vector<std::string>& arguments, int most)
{
    const auto start = Clock::now();
    const int status = exitStatusOf(spawn(arguments));
    const double seconds = secondsSince(start);
    if (status < 0 || status > most) {
        std::fprintf(stderr, "%s ended with status %d\n", arguments[0].c_str(), status);
        return std::nullopt;
    }
    return seconds;
}

void forgetNeighbours()
{
    bench::forgetFarNeighbours();
    lab::runCommand("ip neigh flush dev eth0");
}

// The Network Scan window's sweep of the far block, from Start to its end; nothing when it did
// not give every row.
std::optional<double> windowSweepSeconds(const RecordingUserDialogs& dialogs)
{
    const std::array<const char*, 8> octets = {"203", "0", "113", "1", "203", "0", "113", "254"};
    CNetScanView window;
    window.show();
    for (std::size_t i = 0; i < octets.size(); ++i)
        WindowDriver(window).enterText(CNetScanView::kOctetIds[i], QString::fromLatin1(octets[i]));
    const auto start = Clock::now();
    const bool ended = WindowDriver(window).runToEnd(CNetScanView::kStartId, 60000);
    const double seconds = secondsSince(start);
    const int rows = WindowDriver(window).control<CReportList>(CNetScanView::kListId)->rowCount();
    if (!ended || rows != bench::kFarBlockSize || !dialogs.messages.empty()) {
        std::fprintf(stderr, "cli-sweep-silent-24: the window's sweep gave %d rows\n", rows);
        return std::nullopt;
    }
    return seconds;
}

bool sweepSilent24(const RecordingUserDialogs& dialogs)
{
    const std::vector<std::string> cli = {SONDEL_CLI_PROGRAM, "scan", kFirstFar, kLastFar, "--format", "jsonl"};
    const std::vector<std::string> fping = {"fping", "-q", "-r0", "-t500", "-g", kFirstFar, kLastFar};
    std::vector<double> ours, theirs, window;
    for (int run = 0; run < kSweepRuns; ++run) {
        forgetNeighbours();
        const auto cliSeconds = runSeconds(cli, 1);
        forgetNeighbours();
        const auto fpingSeconds = runSeconds(fping, 1);
        forgetNeighbours();
        const auto windowSeconds = windowSweepSeconds(dialogs);
        if (!cliSeconds || !fpingSeconds || !windowSeconds)
            return false;
        ours.push_back(*cliSeconds);
        theirs.push_back(*fpingSeconds);
        window.push_back(*windowSeconds);
    }
    const double cliMedian = bench::median(ours);
    const double windowMedian = bench::median(window);
    bench::printBesidePeer("cli-sweep-silent-24", cliMedian, "fping", bench::median(theirs));
    std::printf("cli-sweep-silent-24-window: %.3f s\n", windowMedian);
    std::printf("cli-sweep-silent-24-window-ratio: %.3f\n", cliMedian / windowMedian);
    std::fflush(stdout);
    return true;
}

// Milliseconds from exec of `arguments` to its first echo request at lab-host1.
std::optional<double> startMs(const lab::EchoListener& listener, const std::vector<std::string>& arguments)
{
    forgetNeighbours();
    listener.drain();
    const auto start = Clock::now();
    const pid_t pid = spawn(arguments);
    const auto request = listener.firstEchoRequest(lab::kClientAddress, std::chrono::milliseconds(5000));
    const int status = exitStatusOf(pid);
    if (!request || status != 0) {
        std::fprintf(stderr, "cli-ping-start: %s sent no echo (status %d)\n", arguments[0].c_str(), status);
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(request->arrived - start).count();
}

bool pingStart(const RecordingUserDialogs&)
{
    const lab::EchoListener listener(kEchoTargetNamespace);
    if (!listener.open()) {
        std::fprintf(stderr, "cli-ping-start: no raw socket in %s\n", kEchoTargetNamespace);
        return false;
    }
    const std::vector<std::string> cli = {SONDEL_CLI_PROGRAM, "ping", kEchoTarget, "--count", "1"};
    const std::vector<std::string> ping = {"ping", "-n", "-c", "1", kEchoTarget};
    std::vector<double> ours, theirs;
    for (int run = 0; run < kStartRuns; ++run) {
        const auto cliMs = startMs(listener, cli);
        const auto pingMs = startMs(listener, ping);
        if (!cliMs || !pingMs)
            return false;
        ours.push_back(*cliMs);
        theirs.push_back(*pingMs);
    }
    const double cliMedian = bench::median(ours);
    const double pingMedian = bench::median(theirs);
    std::printf("cli-ping-start: %.3f ms\n", cliMedian);
    std::printf("cli-ping-start-ping: %.3f ms\n", pingMedian);
    std::printf("cli-ping-start-ratio: %.3f\n", cliMedian / pingMedian);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "cli bench", "bench/cli.bench.sh",
                               [](const std::vector<std::string>& chosen, const RecordingUserDialogs& dialogs) {
                                   const struct {
                                       const char* name;
                                       bool (*measure)(const RecordingUserDialogs&);
                                   } figures[] = {
                                       {"cli-sweep-silent-24", sweepSilent24},
                                       {"cli-ping-start", pingStart},
                                   };
                                   return bench::measureChosen(figures, chosen, dialogs) ? 0 : 1;
                               });
}
