// Export and import from every list window: the rows a run showed, exported as CSV or as JSON,
// imported into the emptied list, give Save the bytes it wrote for the original rows; the settings
// line of a JSON export names the window's fields; a file of another tool is refused.
#include "device/app/ToolMemory.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CProtocolStatView.h"
#include "device/results/ResultListExport.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct ListWindow {
    const char* name;
    std::function<std::unique_ptr<CToolWindow>()> make;
    int listId;
    QList<QStringList> rows;
};

// A Latin-1 letter, as a host typed into a window holds it, and texts the file formats must carry.
const QString kLatin1 = QStringLiteral("caf\u00e9");
const QString kAwkward = QStringLiteral("a,\"b\"\u00e9;");

template <typename Window>
std::function<std::unique_ptr<CToolWindow>()> make()
{
    return [] { return std::make_unique<Window>(); };
}

std::vector<ListWindow> listWindows()
{
    return {
        {"Ping", make<CPingView>(), CPingView::kListId,
         {{"1", kLatin1, "---", " 5", "64"}, {"2", kLatin1, "00:11:22:33:44:55", "---", "down"}}},
        {"Network Scan", make<CNetScanView>(), CNetScanView::kListId,
         {{"1", "192.0.2.1", "---", "0", "64"}, {"2", "192.0.2.2", "---", "---", "down"}}},
        {"Trace Route", make<CTraceRouteView>(), CTraceRouteView::kListId,
         {{"1", " 1", "gw.example [192.0.2.1]"}, {"2", "*", "Host Unreachable"}}},
        {"host port scan", make<CHostPortScanView>(), CHostPortScanView::kListId,
         {{"192.0.2.1", "22", "ssh"}, {"192.0.2.1", "2700", "port up"}}},
        {"TCP PortScan", make<CNetPortScanView>(), CNetPortScanView::kListId,
         {{"192.0.2.1", "80", "http"}, {kAwkward, "8080", "http-alt"}}},
        {"MIB Browser", make<CMibBrowserView>(), CMibBrowserView::kListId,
         {{"system.sysDescr.0", "Linux 6.1, \"lab\""}, {"system.sysContact.0", kAwkward}}},
        {"Protocol Statistic", make<CProtocolStatView>(), CProtocolStatView::kListId,
         {{"number of datagrams in", "105"}, {kAwkward, "0"}}},
    };
}

class ResultExportViewTest : public ::testing::Test {
protected:
    // Triggers `commandId` with `path` as the file dialog's answer, and waits until the list's
    // export or import and the file it writes are done.
    bool run(QWidget& window, CReportList& list, int commandId, const std::string& path)
    {
        dialogs.fileAnswers.push_back(path);
        QAction* action = actionById(window, commandId);
        if (action == nullptr)
            return false;
        action->trigger();
        return QTest::qWaitFor([&] { return ResultListTransfer::of(list) == nullptr; }, 20000) &&
               waitUntilListSettled(list) && QFileInfo::exists(QString::fromStdString(path));
    }

    TempFolder folder;
    RecordingUserDialogs dialogs;
};

TEST_F(ResultExportViewTest, ExportImportAndSaveGiveTheOriginalFileForEveryKind)
{
    for (const ListWindow& kind : listWindows()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CToolWindow> window = kind.make();
        window->show();
        auto* list = qobject_cast<CReportList*>(findById(window.get(), "controlId", kind.listId));
        ASSERT_NE(list, nullptr);
        list->deleteAllRows();
        for (const QStringList& row : kind.rows)
            list->insertRow(list->rowCount(), row);
        const std::string original = folder.file(std::string(kind.name) + ".original");
        ASSERT_TRUE(run(*window, *list, CommandId::Save, original));
        for (const int format : {CommandId::Export, CommandId::ExportJson}) {
            const std::string exported = folder.file(std::string(kind.name) + (format == CommandId::Export ? ".csv" : ".jsonl"));
            const std::string saved = exported + ".saved";
            ASSERT_TRUE(run(*window, *list, format, exported));
            list->deleteAllRows();
            dialogs.fileAnswers.push_back(exported);
            actionById(*window, CommandId::Import)->trigger();
            ASSERT_TRUE(QTest::qWaitFor([&] { return ResultListTransfer::of(*list) == nullptr; }, 20000));
            ASSERT_TRUE(waitUntilListSettled(*list));
            EXPECT_EQ(list->allRows(), kind.rows);
            ASSERT_TRUE(run(*window, *list, CommandId::Save, saved));
            EXPECT_EQ(readBytes(saved), readBytes(original)) << (format == CommandId::Export ? "CSV" : "JSON");
        }
        EXPECT_TRUE(dialogs.messages.empty());
        window->close();
    }
}

TEST_F(ResultExportViewTest, AJsonExportNamesTheWindowsSettingsAndAnotherToolsFileIsRefused)
{
    ToolMemory memory;
    CPingView ping;
    ping.show();
    WindowDriver driver(ping);
    driver.enterText(CPingView::kHostId, "192.0.2.9");
    driver.enterText(CPingView::kRepliesId, "3");
    auto* list = qobject_cast<CReportList*>(findById(&ping, "controlId", CPingView::kListId));
    list->insertRow(0, {"1", "192.0.2.9", "---", " 2", "64"});
    const std::string exported = folder.file("ping.jsonl");
    ASSERT_TRUE(run(ping, *list, CommandId::ExportJson, exported));
    const std::string text = readBytes(exported);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              R"({"type":"settings","tool":"ping","host":"192.0.2.9","packetSize":"","replies":"3"})");

    CNetScanView scan;
    scan.show();
    auto* scanList = qobject_cast<CReportList*>(findById(&scan, "controlId", CNetScanView::kListId));
    dialogs.fileAnswers.push_back(exported);
    actionById(scan, CommandId::Import)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ResultListTransfer::of(*scanList) == nullptr; }, 20000));
    EXPECT_EQ(scanList->rowCount(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("not scan rows"), std::string::npos);
}

// An export writes the rows the list held when it was asked for, however the list changes while
// the file is written; a file that cannot be read is no empty import.
TEST_F(ResultExportViewTest, AnExportKeepsTheRowsAsAskedAndAnUnreadableImportIsSaid)
{
    CNetScanView scan;
    scan.show();
    auto* list = qobject_cast<CReportList*>(findById(&scan, "controlId", CNetScanView::kListId));
    ASSERT_NE(list, nullptr);
    // More rows than a window would copy in one turn of its event loop.
    constexpr int kRows = 25000;
    for (int row = 0; row < kRows; ++row)
        list->insertRow(row, {QString::number(row + 1), "192.0.2.1", "---", "0", "64"});
    const std::string exported = folder.file("scan.csv");
    dialogs.fileAnswers.push_back(exported);
    actionById(scan, CommandId::Export)->trigger();
    list->deleteAllRows();
    list->insertRow(0, {"1", "192.0.2.200", "---", "0", "64"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ResultListTransfer::of(*list) == nullptr; }, 20000));
    const std::string text = readBytes(exported);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kRows + 1); // and the header
    EXPECT_EQ(text.find("192.0.2.200"), std::string::npos);
    EXPECT_TRUE(dialogs.messages.empty());

    dialogs.fileAnswers.push_back(folder.path().string()); // a folder opens, but reads nothing
    actionById(scan, CommandId::Import)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ResultListTransfer::of(*list) == nullptr; }, 20000));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "The file cannot be read.");
}

} // namespace
