// A whole /16 and a 100,000-line result file through the real Network Scan window (offscreen),
// taken inside the lab's client namespace (bench/big_block.bench.sh starts it there), where every
// address of 127.0.0.0/8 answers on loopback:
//   sweep-loopback-16                a Network Scan of 127.0.0.1-127.0.255.254 against
//                                    fping -a -r0 -t500 -i1 -g over the same block;
//   sweep-loopback-16-row-cost       the time a row took over the last tenth of the rows divided
//                                    by that over the first tenth;
//   sweep-loopback-16-peak-memory    the program's peak resident memory (VmHWM) after the sweep,
//                                    against that of the fping run timed beside it, as GNU time
//                                    reports it (-peak-memory-fping), and -peak-memory-ratio;
//   sweep-loopback-16-longest-block  the longest the window's thread was held during the sweep;
//   load-100k                        Load of a 100,000-row .nts file, and the longest hold;
//   load-worst-order-50k             Load of 50,000 rows all numbered 1, each going in before
//                                    those read before it, and the longest hold;
//   load-100mib-token                Load of a file with a 100 MiB host, and the longest hold;
//   save-100k                        Save of a 100,000-row list, and the longest hold;
//   ping-200-onlink                  Ping of 200 echoes to lab-host1, Start to the last row, against
//                                    ping -i 0 -c 200 in the same run, and our own cost per echo.
// Names of figures on the command line choose some of them.
#include "bench/LabBenchMain.h"
#include "bench/BenchSupport.h"
#include "bench/FarBlockSweep.h"
#include "bench/PeakMemory.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/results/ResultListCommands.h"
#include "device/results/ResultListLoad.h"
#include "device/results/ResultListSave.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/LabTopology.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using bench::Clock;
using bench::secondsSince;

namespace {

constexpr std::array<const char*, 8> kLoopback16 = {"127", "0", "0", "1", "127", "0", "255", "254"};
// A sweep passes over the .0 and .255 of every /24: 256 x 254 addresses.
constexpr int kLoopback16Size = 65024;
constexpr char kFpingLoopback16[] = "fping -a -r0 -t500 -i1 -g 127.0.0.1 127.0.255.254";
constexpr int kLoadRows = 100000;
constexpr int kWorstOrderRows = 50000;
constexpr int kPingEchoes = 200;
constexpr char kPingOnLink[] = "ping -n -q -i 0 -c 200 192.0.2.20";
constexpr auto kRunLimit = 1200s;

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Peak memory is printed in MB of 1024 kB, as this benchmark always has.
double megabytes(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// Serves this thread's events until `done` holds; a 1 ms timer looks, notes the longest gap
// between two of its turns (how long the thread was held) and, through `each`, what grew.
struct Watch {
    double seconds = 0;
    double longestBlockMs = 0;
    bool ended = false;
};

Watch serveUntil(const std::function<bool()>& done, const std::function<void(Clock::time_point)>& each)
{
    Watch watch;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(1);
    const auto start = Clock::now();
    auto last = start;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        watch.longestBlockMs = std::max(watch.longestBlockMs, millisecondsBetween(last, now));
        last = now;
        each(now);
        if (done()) {
            watch.ended = true;
            loop.quit();
        }
    });
    look.start();
    QTimer::singleShot(kRunLimit, &loop, &QEventLoop::quit);
    loop.exec();
    watch.seconds = secondsSince(start);
    return watch;
}

// When the list first held each row count, sampled each millisecond.
class RowClock {
public:
    explicit RowClock(int rows) : at_(static_cast<std::size_t>(rows) + 1) {}
    void note(int shown, Clock::time_point now)
    {
        for (; reached_ <= shown && reached_ < static_cast<int>(at_.size()); ++reached_)
            at_[static_cast<std::size_t>(reached_)] = now;
    }
    // The last tenth's time a row over the first tenth's.
    double rowCostRatio() const
    {
        const std::size_t rows = at_.size() - 1;
        const std::size_t tenth = rows / 10;
        const double first = millisecondsBetween(at_[0], at_[tenth]);
        const double last = millisecondsBetween(at_[rows - tenth], at_[rows]);
        return last / std::max(first, 0.001);
    }

private:
    std::vector<Clock::time_point> at_;
    int reached_ = 0;
};

bool sweepLoopback16(RecordingUserDialogs& dialogs)
{
    dialogs.messageAnswer = MessageAnswer::Yes; // the question before a block wider than 1024
    double seconds = 0;
    Watch watch;
    RowClock rows(kLoopback16Size);
    int shown = 0;
    {
        CNetScanView window;
        window.show();
        const WindowDriver driver(window);
        for (std::size_t i = 0; i < kLoopback16.size(); ++i)
            driver.enterText(CNetScanView::kOctetIds[i], QString::fromLatin1(kLoopback16[i]));
        auto* list = driver.control<CReportList>(CNetScanView::kListId);
        const auto start = Clock::now();
        rows.note(0, start);
        driver.click(CNetScanView::kStartId);
        watch = serveUntil([&] { return !window.run().isRunning() && list->pendingRowCount() == 0; },
                           [&](Clock::time_point now) { rows.note(list->rowCount(), now); });
        seconds = secondsSince(start);
        shown = list->rowCount();
    }
    dialogs.messageAnswer = MessageAnswer::Ok;
    if (!watch.ended || shown != kLoopback16Size) {
        std::fprintf(stderr, "sweep-loopback-16: the sweep gave %d rows of %d\n", shown, kLoopback16Size);
        return false;
    }
    const long peakKb = bench::peakResidentKb();
    if (peakKb <= 0) {
        std::fprintf(stderr, "sweep-loopback-16: the kernel gave no peak resident memory\n");
        return false;
    }
    const std::optional<bench::PeerRun> fping = bench::runPeer(kFpingLoopback16);
    if (!fping)
        return false;
    bench::printBesidePeer("sweep-loopback-16", seconds, "fping", fping->seconds);
    std::printf("sweep-loopback-16-row-cost: %.2f\n", rows.rowCostRatio());
    std::printf("sweep-loopback-16-peak-memory: %.1f MB\n", megabytes(peakKb));
    std::printf("sweep-loopback-16-peak-memory-fping: %.1f MB\n", megabytes(fping->peakKb));
    std::printf("sweep-loopback-16-peak-memory-ratio: %.3f\n", megabytes(peakKb) / megabytes(fping->peakKb));
    std::printf("sweep-loopback-16-longest-block: %.1f ms\n", watch.longestBlockMs);
    std::fflush(stdout);
    return true;
}

// A Network Scan list as the window shows it, on its own.
struct ScanList {
    CReportList list{CNetScanView::kListId};
    ScanList()
    {
        list.addColumns({"count", "Host", "MAC", "RTT ms", "Byte"},
                        [](int width) { return std::vector<int>(5, width / 5); });
        list.resize(240, 320);
        list.show();
        QApplication::processEvents();
    }
};

// A .nts file of `rows` lines whose counts `countOf` gives.
void writeScanFile(const std::string& path, int rows, const std::function<int(int row)>& countOf)
{
    std::ofstream file(path, std::ios::binary);
    for (int row = 0; row < rows; ++row)
        file << countOf(row) << " 10." << row / 65536 << '.' << row / 256 % 256 << '.' << row % 256
             << (row % 3 == 0 ? " --- 0 down\n" : " 02:00:00:00:00:01 1 64\n");
}

// Loads `path` into `list` through the Load command, serving events until every row is shown.
std::optional<Watch> loadInto(CReportList& list, const std::string& path, int rows, RecordingUserDialogs& dialogs,
                              const char* figure)
{
    dialogs.fileAnswers.push_back(path);
    loadResultListInto(list, ResultFileKind::NetworkScan);
    const Watch watch = serveUntil([&] { return !ResultListLoad::of(list) && list.pendingRowCount() == 0; },
                                   [](Clock::time_point) {});
    if (!watch.ended || list.rowCount() != rows) {
        std::fprintf(stderr, "%s: the list holds %d rows of %d\n", figure, list.rowCount(), rows);
        return std::nullopt;
    }
    return watch;
}

// Load of the file `write` makes, `rows` rows long, which `loaded` checks: its time and the
// longest hold of the window's thread.
bool measureLoad(const char* figure, int rows, const std::function<void(const std::string& path)>& write,
                 const std::function<bool(const CReportList&)>& loaded, RecordingUserDialogs& dialogs)
{
    TempFolder folder;
    const std::string path = folder.file("list.nts");
    write(path);
    ScanList scan;
    const std::optional<Watch> watch = loadInto(scan.list, path, rows, dialogs, figure);
    if (!watch)
        return false;
    if (!loaded(scan.list)) {
        std::fprintf(stderr, "%s: the rows are not where the file puts them\n", figure);
        return false;
    }
    std::printf("%s: %.3f s\n", figure, watch->seconds);
    std::printf("%s-longest-block: %.1f ms\n", figure, watch->longestBlockMs);
    std::fflush(stdout);
    return true;
}

bool load100k(RecordingUserDialogs& dialogs)
{
    return measureLoad(
        "load-100k", kLoadRows,
        [](const std::string& path) { writeScanFile(path, kLoadRows, [](int row) { return row + 1; }); },
        [](const CReportList&) { return true; }, dialogs);
}

// Every row numbered 1: each goes in before all the rows read before it, the order that cost
// most when the list placed rows one at a time. The row read last stands first.
bool loadWorstOrder50k(RecordingUserDialogs& dialogs)
{
    return measureLoad(
        "load-worst-order-50k", kWorstOrderRows,
        [](const std::string& path) { writeScanFile(path, kWorstOrderRows, [](int) { return 1; }); },
        [](const CReportList& list) { return list.rowTexts(0).value(1) == QStringLiteral("10.0.195.79"); }, dialogs);
}

// A file whose second row holds a host of 100 MiB: read once, and laid out by its start alone.
bool load100MibToken(RecordingUserDialogs& dialogs)
{
    constexpr int kMebibytes = 100;
    return measureLoad(
        "load-100mib-token", 2,
        [](const std::string& path) {
            std::ofstream file(path, std::ios::binary);
            const std::string mebibyte(1 << 20, 'h');
            file << "1 192.0.2.1 --- 0 down\n2 ";
            for (int piece = 0; piece < kMebibytes; ++piece)
                file << mebibyte;
            file << " --- 0 down\n";
        },
        [](const CReportList& list) { return list.rowTexts(1).value(1).size() == kMebibytes << 20; }, dialogs);
}

// Save of a 100,000-row list: the window's thread takes the rows, a worker writes them.
bool save100k(RecordingUserDialogs& dialogs)
{
    TempFolder folder;
    const std::string loaded = folder.file("big.nts");
    writeScanFile(loaded, kLoadRows, [](int row) { return row + 1; });
    ScanList scan;
    if (!loadInto(scan.list, loaded, kLoadRows, dialogs, "save-100k"))
        return false;
    const std::string saved = folder.file("saved.nts");
    dialogs.fileAnswers.push_back(saved);
    const auto start = Clock::now();
    saveResultListOf(scan.list, ResultFileKind::NetworkScan);
    const Watch watch = serveUntil([&] { return !ResultListSave::of(scan.list); }, [](Clock::time_point) {});
    const double seconds = secondsSince(start);
    if (!watch.ended || std::filesystem::file_size(saved) != std::filesystem::file_size(loaded)) {
        std::fprintf(stderr, "save-100k: the saved file is not the loaded one\n");
        return false;
    }
    std::printf("save-100k: %.3f s\n", seconds);
    std::printf("save-100k-longest-block: %.1f ms\n", watch.longestBlockMs);
    std::fflush(stdout);
    return true;
}

bool ping200OnLink(RecordingUserDialogs& dialogs)
{
    dialogs.messages.clear(); // what the figures before asked
    CPingView window;
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CPingView::kHostId, QString::fromLatin1(lab::kHost1Address));
    // One echo first, so that the host's hardware address is known before anything is timed.
    driver.enterText(CPingView::kRepliesId, QStringLiteral("1"));
    driver.runToEnd(CPingView::kStartId, 10000);
    driver.enterText(CPingView::kRepliesId, QString::number(kPingEchoes));
    auto* list = driver.control<CReportList>(CPingView::kListId);
    const auto start = Clock::now();
    driver.click(CPingView::kStartId);
    const Watch watch = serveUntil([&] { return list->rowCount() == kPingEchoes && list->pendingRowCount() == 0; },
                                   [](Clock::time_point) {});
    const double seconds = secondsSince(start);
    int replies = 0;
    for (int row = 0; row < list->rowCount(); ++row)
        replies += list->rowTexts(row).value(4) != QStringLiteral("down") ? 1 : 0;
    if (!watch.ended || replies != kPingEchoes || !dialogs.messages.empty()) {
        std::fprintf(stderr, "ping-200-onlink: %d replies of %d\n", replies, kPingEchoes);
        return false;
    }
    const std::optional<double> ping = bench::peerSeconds(kPingOnLink);
    if (!ping)
        return false;
    bench::printBesidePeer("ping-200-onlink", seconds, "ping", *ping);
    std::printf("ping-200-onlink-own-cost-per-echo: %.3f ms\n", (seconds - *ping) * 1000.0 / kPingEchoes);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "big block bench", "bench/big_block.bench.sh",
                               [](const std::vector<std::string>& chosen, RecordingUserDialogs& dialogs) {
                                   const struct {
                                       const char* name;
                                       bool (*measure)(RecordingUserDialogs&);
                                   } figures[] = {
                                       {"sweep-loopback-16", sweepLoopback16},
                                       {"load-100k", load100k},
                                       {"load-worst-order-50k", loadWorstOrder50k},
                                       {"load-100mib-token", load100MibToken},
                                       {"save-100k", save100k},
                                       {"ping-200-onlink", ping200OnLink},
                                   };
                                   return bench::measureChosen(figures, chosen, dialogs) ? 0 : 1;
                               });
}
