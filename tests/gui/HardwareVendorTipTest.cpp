// Rows that show a hardware address name its vendor in their tooltip, from a registry list of the
// test's own (SONDEL_OUI_FILE): Network Scan's and Ping's rows, rows loaded from a result file, and
// the start view's address line. Nothing the rows show changes.
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/start/CStartView.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/net/HardwareVendors.h"
#include "tests/gui/FakeNetworkTest.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <cstdlib>

namespace {

// The first three bytes, 02 00 0A, are the prefix the test's list assigns to the vendor;
// kUnknownMac differs from it in the third byte, and no line of the list has 02000B.
const std::vector<std::uint8_t> kKnownMac = {0x02, 0x00, 0x0A, 0x00, 0x00, 0x01};
const std::vector<std::uint8_t> kUnknownMac = {0x02, 0x00, 0x0B, 0x00, 0x00, 0x02};
// The quotes and the comma are there on purpose: in the CSV file the field is quoted and its inner
// quotes are doubled, so the name comes out like this only if the reader follows CSV quoting
// instead of splitting at each comma.
const QString kVendor = QStringLiteral("Lab \"Vendor\", Inc.");

// Gives each test a fake network of three addresses (one with a listed prefix, one with an
// unlisted prefix, one that does not answer) and a one-vendor list in a temporary folder. Writing
// the file does not put it in effect; a test does that through useList or by setting
// SONDEL_OUI_FILE itself.
class HardwareVendorTipTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.1", kKnownMac, 1);
        network.addHost("192.0.2.2", kUnknownMac, 2);
        network.addSilentHost("192.0.2.3");
        writeBytes(folder.file("oui.csv"), "Registry,Assignment,Organization Name,Organization Address\r\n"
                                           "MA-L,02000A,\"Lab \"\"Vendor\"\", Inc.\",\"1 Lab Road, Lab City\"\r\n");
    }
    // The variable belongs to the whole process, so without this a later test would still be
    // pointed at a file in this test's folder. The body runs before the members are destroyed, so
    // the variable goes before the folder does.
    ~HardwareVendorTipTest() override { ::unsetenv("SONDEL_OUI_FILE"); }

    // Makes `ouiFile` the list in effect and waits until it is read.
    void useList(const std::string& ouiFile)
    {
        ::setenv("SONDEL_OUI_FILE", ouiFile.c_str(), 1);
        // Setting the variable does not load anything by itself; without the wait a tooltip could
        // be asked for while the table is still being read.
        HardwareVendors::tableOf(ouiFile).wait();
    }

    void sweep(CNetScanView& window)
    {
        const WindowDriver driver(window);
        ASSERT_TRUE(driver.enterOctets(CNetScanView::kOctetIds, {"192", "0", "2", "1", "192", "0", "2", "3"}));
        ASSERT_TRUE(driver.runToEnd(CNetScanView::kStartId, 5000));
        QApplication::processEvents();
    }

    // The tooltip of each cell of `row`.
    static QStringList rowTips(CReportList* list, int row)
    {
        QStringList tips;
        // Asks the model for each column, since the tooltip has to appear wherever on the row the
        // pointer rests.
        for (int column = 0; column < list->columnCount(); ++column)
            tips << list->model()->data(list->model()->index(row, column), Qt::ToolTipRole).toString();
        return tips;
    }
    // Five is the number of columns in both the scan list and the ping list; a list with another
    // number of columns would fail the comparison even with the right text.
    static QStringList tipsOf(const QString& tip) { return QStringList(5, tip); }

    TempFolder folder;
};

// What a sweep has to leave in the list. The fourth column repeats the number given to addHost,
// and the silent host keeps its row, with dashes for what it never sent.
const QList<QStringList> kScanRows = {{"1", "192.0.2.1", "02:00:0A:00:00:01", "1", "64"},
                                      {"2", "192.0.2.2", "02:00:0B:00:00:02", "2", "64"},
                                      {"3", "192.0.2.3", "---", "---", "down"}};

TEST_F(HardwareVendorTipTest, NetworkScanRowsNameTheVendorOfTheirAddress)
{
    CNetScanView window;
    window.show();
    // Rows shown before the list is read get their tooltip once it is.
    ::setenv("SONDEL_OUI_FILE", folder.file("oui.csv").c_str(), 1);
    // The sweep comes before useList, so the rows may be filled while the list is still unread.
    // The tooltips are compared after the wait, and must be right although no row is added again.
    sweep(window);
    useList(folder.file("oui.csv"));
    auto* list = WindowDriver(window).control<CReportList>(CNetScanView::kListId);
    ASSERT_EQ(list->allRows(), kScanRows);
    EXPECT_EQ(rowTips(list, 0), tipsOf(kVendor));
    EXPECT_EQ(rowTips(list, 1), tipsOf(QString())) << "a prefix the list does not know";
    EXPECT_EQ(rowTips(list, 2), tipsOf(QString())) << "no address";

    // The view shows it where the pointer rests on the row.
    const QRect rect = list->visualItemRect(list->topLevelItem(0));
    // visualItemRect is in viewport coordinates, so the event goes to the viewport, with the
    // global position worked out from it too. Four pixels from the left edge is still inside the
    // first row.
    const QPoint where(rect.left() + 4, rect.center().y());
    QHelpEvent help(QEvent::ToolTip, where, list->viewport()->mapToGlobal(where));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), kVendor);
    // The tooltip is shared by the whole application, so it is put away before the test goes on.
    QToolTip::hideText();

    // Saved and loaded again: the file holds the rows alone, the loaded rows name the vendor too.
    const std::string saved = folder.file("scan.nts");
    // The answer must be queued before the command is triggered, because the command asks for its
    // file name while it runs.
    dialogs.fileAnswers.push_back(saved);
    window.commandAction(CommandId::Save)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list));
    EXPECT_EQ(readBytes(saved), "1 192.0.2.1 02:00:0A:00:00:01 1 64\n"
                                "2 192.0.2.2 02:00:0B:00:00:02 2 64\n"
                                "3 192.0.2.3 --- --- down\n");
    // Empties the list first, so that the rows compared below can only have come from the file.
    list->deleteAllRows();
    dialogs.fileAnswers.push_back(saved);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list));
    ASSERT_EQ(list->allRows(), kScanRows);
    EXPECT_EQ(rowTips(list, 0), tipsOf(kVendor));
    EXPECT_EQ(rowTips(list, 1), tipsOf(QString()));
}

TEST_F(HardwareVendorTipTest, WithoutTheListNoRowHasATooltip)
{
    // Two ways for the list to be unreadable: a path where no file exists, and a path that names a
    // folder.
    for (const std::string& missing : {folder.file("missing.csv"), folder.path().string()}) {
        // The wait has to end for an unreadable list as well, otherwise the test would hang here.
        useList(missing);
        CNetScanView window;
        window.show();
        sweep(window);
        auto* list = WindowDriver(window).control<CReportList>(CNetScanView::kListId);
        ASSERT_EQ(list->allRows(), kScanRows);
        for (int row = 0; row < list->rowCount(); ++row)
            EXPECT_EQ(rowTips(list, row), tipsOf(QString())) << missing << " row " << row;
        EXPECT_TRUE(dialogs.messages.empty()) << "no message either";
    }
}

TEST_F(HardwareVendorTipTest, PingRowsNameTheVendorToo)
{
    useList(folder.file("oui.csv"));
    CPingView window;
    window.show();
    const WindowDriver driver(window);
    ASSERT_TRUE(driver.enterText(CPingView::kHostId, "192.0.2.1"));
    // One reply gives one row, the only one checked below.
    ASSERT_TRUE(driver.enterText(CPingView::kRepliesId, "1"));
    ASSERT_TRUE(driver.runToEnd(CPingView::kStartId, 5000));
    QApplication::processEvents();
    auto* list = WindowDriver(window).control<CReportList>(CPingView::kListId);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->rowTexts(0).value(2), QStringLiteral("02:00:0A:00:00:01"));
    EXPECT_EQ(rowTips(list, 0), tipsOf(kVendor));
}

TEST_F(HardwareVendorTipTest, TheStartViewNamesTheVendorOfAnAdaptersAddress)
{
    useList(folder.file("oui.csv"));
    CStartView view(nullptr);
    view.setAdapterSource([] {
        // The second adapter is a copy of the first with another name and address, so a difference
        // between their tooltips can come only from the hardware address.
        platform::AdapterInfo known;
        known.name = "eth0";
        known.type = 6;
        known.hardwareAddress = kKnownMac;
        platform::AdapterInfo unknown = known;
        unknown.name = "eth1";
        unknown.hardwareAddress = kUnknownMac;
        return std::optional<std::vector<platform::AdapterInfo>>{{known, unknown}};
    });
    view.resize(240, 320);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The lines are collected while painting, and repaint paints at once, so they are up to date
    // when read below.
    view.repaint();
    const QStringList lines = view.paintedLines();
    // The start view writes addresses with dashes, unlike the colons in the lists. indexOf gives
    // -1 for a missing line, which the checks below turn into a failure before it is used as a
    // position.
    const int known = static_cast<int>(lines.indexOf(QStringLiteral("02-00-0A-00-00-01 MAC")));
    const int unknown = static_cast<int>(lines.indexOf(QStringLiteral("02-00-0B-00-00-02 MAC")));
    ASSERT_GE(known, 0) << lines.join('|').toStdString();
    ASSERT_GE(unknown, 0);

    const auto onLine = [](int line) { return QPoint(CStartView::kLeft + 2, line * CStartView::kLineStep + 4); };
    EXPECT_EQ(view.toolTipAt(onLine(known)), kVendor);
    EXPECT_EQ(view.toolTipAt(onLine(unknown)), QString());
    EXPECT_EQ(view.toolTipAt(onLine(known - 1)), QString()) << "the IP address line";
    // Three lines past the last index is below all painted text, where the view must find no line
    // instead of reading beyond its list.
    EXPECT_EQ(view.toolTipAt(onLine(static_cast<int>(lines.size()) + 3)), QString()) << "below the lines";

    QHelpEvent help(QEvent::ToolTip, onLine(known), view.mapToGlobal(onLine(known)));
    QApplication::sendEvent(&view, &help);
    EXPECT_EQ(QToolTip::text(), kVendor);
    QToolTip::hideText();
    EXPECT_EQ(view.paintedLines(), lines);
}

} // namespace
