// Export of a 100,000-row list through the real Network Scan window (offscreen), beside Save of
// the same list in the same run:
//   export-100k-csv, export-100k-json   Export CSV... and Export JSON..., the menu command to the
//                                       file written, in seconds;
//   export-100k-csv-hold, -json-hold    the longest the window's thread was held meanwhile;
//   export-100k-save, -save-hold        Save of the same rows, and its longest hold;
//   export-100k-ratio                   the slower export's time over Save's;
//   import-100k-csv, -hold              Import... of the CSV into the emptied list, until every row
//                                       is shown, and the longest hold.
#include "bench/BenchSupport.h"
#include "device/icmp/CNetScanView.h"
#include "device/results/ResultListExport.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using bench::Clock;

namespace {

constexpr int kRows = 100000;
constexpr auto kRunLimit = std::chrono::seconds(300);

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Timed {
    double seconds = 0;
    double longestBlockMs = 0;
    bool ended = false;
};

// Runs `start`, then serves this thread's events until `done` holds; a 1 ms timer notes the
// longest gap between two of its turns, the start's own hold among them.
Timed timeUntil(const std::function<void()>& start, const std::function<bool()>& done)
{
    Timed timed;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    look.setInterval(1);
    const auto began = Clock::now();
    auto last = began;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        timed.longestBlockMs = std::max(timed.longestBlockMs, millisecondsBetween(last, now));
        last = now;
        if (done()) {
            timed.ended = true;
            loop.quit();
        }
    });
    look.start();
    QTimer::singleShot(0, [&] {
        last = Clock::now();
        start();
    });
    QTimer::singleShot(kRunLimit, &loop, &QEventLoop::quit);
    loop.exec();
    timed.seconds = bench::secondsSince(began);
    return timed;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    RecordingUserDialogs dialogs;
    TempFolder folder;

    CNetScanView window;
    window.show();
    auto* list = qobject_cast<CReportList*>(findById(&window, "controlId", CNetScanView::kListId));
    for (int row = 0; row < kRows; ++row) {
        const QString host = QStringLiteral("10.%1.%2.%3").arg(row / 65536).arg(row / 256 % 256).arg(row % 256);
        list->insertRow(row, row % 3 == 0 ? QStringList{QString::number(row + 1), host, "---", "---", "down"}
                                          : QStringList{QString::number(row + 1), host, "02:00:00:00:00:01", "1", "64"});
    }
    if (!waitUntilListSettled(*list, 120000)) {
        std::fprintf(stderr, "export-100k: the list did not show its rows\n");
        return 1;
    }

    const auto measure = [&](int commandId, const std::string& name) {
        const std::string path = folder.file(name);
        dialogs.fileAnswers.push_back(path);
        return timeUntil([&] { actionById(window, commandId)->trigger(); },
                         [&] { return ResultListTransfer::of(*list) == nullptr && QFileInfo::exists(QString::fromStdString(path)); });
    };
    // What the window holds the thread for anyway (painting a list of 100,000 rows), before any file.
    int turns = 0;
    const Timed idle = timeUntil([] {}, [&] { return ++turns == 200; });
    const Timed save = measure(CommandId::Save, "big.nts");
    const Timed csv = measure(CommandId::Export, "big.csv");
    const Timed json = measure(CommandId::ExportJson, "big.jsonl");
    list->deleteAllRows();
    dialogs.fileAnswers.push_back(folder.file("big.csv"));
    const Timed import = timeUntil([&] { actionById(window, CommandId::Import)->trigger(); }, [&] {
        return ResultListTransfer::of(*list) == nullptr && list->pendingRowCount() == 0;
    });
    if (!save.ended || !csv.ended || !json.ended || !import.ended || list->rowCount() != kRows || !dialogs.messages.empty()) {
        std::fprintf(stderr, "export-100k: a file was not written\n");
        return 1;
    }
    std::printf("export-100k-idle-hold: %.1f ms\n", idle.longestBlockMs);
    std::printf("export-100k-save: %.3f s\n", save.seconds);
    std::printf("export-100k-save-hold: %.1f ms\n", save.longestBlockMs);
    std::printf("export-100k-csv: %.3f s\n", csv.seconds);
    std::printf("export-100k-csv-hold: %.1f ms\n", csv.longestBlockMs);
    std::printf("export-100k-json: %.3f s\n", json.seconds);
    std::printf("export-100k-json-hold: %.1f ms\n", json.longestBlockMs);
    std::printf("export-100k-ratio: %.2f\n", std::max(csv.seconds, json.seconds) / save.seconds);
    std::printf("import-100k-csv: %.3f s\n", import.seconds);
    std::printf("import-100k-csv-hold: %.1f ms\n", import.longestBlockMs);
    return 0;
}
