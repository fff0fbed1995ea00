// sondel-cli's result files beside the windows' own, in the lab: the same run through a window
// (offscreen, its Save) and through sondel-cli -o gives the same lines, round-trip times aside,
// and the file sondel-cli wrote loads into the window as the rows it holds.
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/icmp/IcmpPlatform.h"
#include "device/results/ResultListFile.h"
#include "device/scan/CHostPortScanView.h"
#include "device/shell/net/HostResolution.h"
#include "device/shell/window/CProbeToolWindow.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/LabTopology.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Long enough for the slowest run here, the trace through both routers.
constexpr int kRunLimitMs = 20000;

// One run both ways: the window with its fields filled in, and sondel-cli's arguments.
struct SameRun {
    const char* what;
    ResultFileKind kind;
    const char* fileName;
    // Makes the window, shows it and fills in its fields; gives it and the id of its Start button.
    std::function<std::unique_ptr<CProbeToolWindow>(int& startId)> window;
    QStringList cliArguments;
    // The column of the round-trip time, which no two runs share; nothing: none.
    std::optional<std::size_t> timeColumn;
    int rows;
    // The run ends with a message box (the port scans' finish message), which comes after the
    // worker has ended.
    bool endsWithMessage = false;
};

// The file's rows as the window reads them, each text without its blanks, the round-trip time
// only as there or not ("---").
std::vector<ResultRow> comparableRows(const std::string& bytes, const SameRun& run)
{
    std::vector<ResultRow> rows;
    for (LoadedRow& loaded : parseResultList(bytes, run.kind)) {
        for (std::string& text : loaded.columns) {
            while (!text.empty() && text.front() == ' ')
                text.erase(text.begin());
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
        }
        if (run.timeColumn && *run.timeColumn < loaded.columns.size() && loaded.columns[*run.timeColumn] != "---")
            loaded.columns[*run.timeColumn] = "time";
        rows.push_back(std::move(loaded.columns));
    }
    return rows;
}

QList<QStringList> trimmedRows(const std::vector<LoadedRow>& loaded)
{
    QList<QStringList> rows;
    for (const LoadedRow& row : loaded) {
        QStringList texts;
        for (const std::string& text : row.columns)
            texts.push_back(QString::fromLatin1(text).trimmed());
        rows.push_back(texts);
    }
    return rows;
}

QList<QStringList> trimmed(QList<QStringList> rows)
{
    for (QStringList& row : rows)
        for (QString& text : row)
            text = text.trimmed();
    return rows;
}

class CliWindowFilesLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        setIcmpPlatform(nullptr);
        setHostResolver(nullptr);
        dialogs.reset();
    }
    void TearDown() override { dialogs.reset(); }

    // sondel-cli with `arguments` and its result file at `path`; its exit status, or -1 when it
    // did not end in time.
    static int runCli(QStringList arguments, const std::string& path)
    {
        arguments << QStringLiteral("-o") << QString::fromStdString(path);
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.start(QStringLiteral(SONDEL_CLI_PROGRAM), arguments);
        if (!cli.waitForFinished(kRunLimitMs * 3))
            return -1;
        return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    }

    void save(CToolWindow& window, const std::string& path)
    {
        dialogs.fileAnswers.push_back(path);
        window.commandAction(CommandId::Save)->trigger();
    }

    // The window's list after it loaded `path`; nothing when the rows did not settle.
    std::optional<QList<QStringList>> load(CToolWindow& window, const std::string& path)
    {
        auto* list = window.findChild<CReportList*>();
        dialogs.fileAnswers.push_back(path);
        window.commandAction(CommandId::Load)->trigger();
        if (!list || !waitUntilListSettled(*list))
            return std::nullopt;
        return list->allRows();
    }

    RecordingUserDialogs dialogs;
};

} // namespace

TEST_F(CliWindowFilesLab, CliResultFileIsTheWindowsAndLoadsIntoIt)
{
    const SameRun runs[] = {
        {"ping of lab-host1", ResultFileKind::Ping, "host1.ics",
         [](int& startId) {
             auto window = std::make_unique<CPingView>();
             window->show(); // before the fields: an opening window sets them up from its template
             WindowDriver(*window).enterText(CPingView::kHostId, lab::kHost1Name);
             WindowDriver(*window).enterText(CPingView::kRepliesId, "3");
             startId = CPingView::kStartId;
             return std::unique_ptr<CProbeToolWindow>(std::move(window));
         },
         {"ping", lab::kHost1Name, "--count", "3"}, 3, 3},
        {"scan of live and silent addresses", ResultFileKind::NetworkScan, "link.nts",
         [](int& startId) {
             auto window = std::make_unique<CNetScanView>();
             window->show(); // before the fields: an opening window sets them up from its template
             WindowDriver(*window).enterOctets(CNetScanView::kOctetIds,
                                               {"192", "0", "2", "19", "192", "0", "2", "22"});
             startId = CNetScanView::kStartId;
             return std::unique_ptr<CProbeToolWindow>(std::move(window));
         },
         {"scan", "192.0.2.19", "192.0.2.22"}, 3, 4},
        {"trace to lab-far", ResultFileKind::TraceRoute, "far.tcr",
         [](int& startId) {
             auto window = std::make_unique<CTraceRouteView>();
             window->show(); // before the fields: an opening window sets them up from its template
             WindowDriver(*window).enterText(CTraceRouteView::kHostId, lab::kFarName);
             startId = CTraceRouteView::kStartId;
             return std::unique_ptr<CProbeToolWindow>(std::move(window));
         },
         {"trace", lab::kFarName}, 1, 3},
        {"host port scan of lab-far", ResultFileKind::HostPortScan, "far.hps",
         [](int& startId) {
             auto window = std::make_unique<CHostPortScanView>();
             window->show(); // before the fields: an opening window sets them up from its template
             window->setHost(QString::fromLatin1(lab::kFarAddress));
             const WindowDriver driver(*window);
             driver.click(CPortScanWindow::kFastId);
             driver.click(CPortScanWindow::kListModeId);
             driver.enterText(CHostPortScanView::kPortListId, "21,22,23,80,199");
             driver.enterText(CHostPortScanView::kFirstPortId, "");
             driver.enterText(CHostPortScanView::kLastPortId, "");
             startId = CHostPortScanView::kStartId;
             return std::unique_ptr<CProbeToolWindow>(std::move(window));
         },
         {"ports", lab::kFarAddress, "--list", "21,22,23,80,199"}, std::nullopt, 3, true},
    };
    for (const SameRun& run : runs) {
        SCOPED_TRACE(run.what);
        TempFolder folder;
        const std::string windowFile = folder.file(std::string("window-") + run.fileName);
        const std::string cliFile = folder.file(std::string("cli-") + run.fileName);

        int startId = 0;
        std::unique_ptr<CProbeToolWindow> window = run.window(startId);
        dialogs.messages.clear();
        ASSERT_TRUE(WindowDriver(*window).runToEnd(startId, kRunLimitMs));
        if (run.endsWithMessage) {
            ASSERT_TRUE(waitInEventLoop([&] { return !dialogs.messages.empty() && !window->run().isRunning(); },
                                        kRunLimitMs));
            ASSERT_TRUE(waitUntilListSettled(*window->findChild<CReportList*>()));
        }
        const QList<QStringList> shown = trimmed(window->findChild<CReportList*>()->allRows());
        save(*window, windowFile);
        const int status = runCli(run.cliArguments, cliFile);
        EXPECT_TRUE(status == 0 || status == 1) << "exit status " << status;

        const std::string windowBytes = readBytes(windowFile);
        const std::string cliBytes = readBytes(cliFile);
        std::string messages;
        for (const auto& message : dialogs.messages)
            messages += message.caption + " " + message.text + "\n";
        ASSERT_EQ(comparableRows(windowBytes, run).size(), static_cast<std::size_t>(run.rows))
            << windowBytes << "shown: " << shown.size() << " rows; messages:\n" << messages;
        EXPECT_EQ(comparableRows(cliBytes, run), comparableRows(windowBytes, run)) << "window:\n"
                                                                                   << windowBytes << "cli:\n"
                                                                                   << cliBytes;
        if (!run.timeColumn) {
            EXPECT_EQ(cliBytes, windowBytes);
        }

        // The window loads sondel-cli's file as the rows it holds, and shows no message about it.
        dialogs.messages.clear();
        const auto loaded = load(*window, cliFile);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(trimmed(*loaded), trimmedRows(parseResultList(cliBytes, run.kind)));
        EXPECT_EQ(loaded->size(), shown.size());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}
