// The Network Scan window over a made-up network: its octet fields, its sweep, its progress bar
// and its rows.
#include "device/icmp/CNetScanView.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/gui/FakeNetworkTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

class NetScanViewTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        FakeNetworkTest::SetUp();
        network.addHost("192.0.2.1", {0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, 1);
        network.addHost("192.0.2.2", {0x02, 0x00, 0x00, 0x00, 0x00, 0x02}, 7);
        network.addSilentHost("192.0.2.3");
        window.show();
    }

    QLineEdit* octet(std::size_t field) { return WindowDriver(window).control<QLineEdit>(CNetScanView::kOctetIds[field]); }
    CReportList* list() { return WindowDriver(window).control<CReportList>(CNetScanView::kListId); }
    QProgressBar* progress() { return WindowDriver(window).control<QProgressBar>(CNetScanView::kProgressId); }

    void setBlock(const std::array<const char*, 8>& texts)
    {
        ASSERT_TRUE(WindowDriver(window).enterOctets(CNetScanView::kOctetIds, texts));
    }

    // Sweeps the block and waits for the run's end.
    void sweep(const std::array<const char*, 8>& texts)
    {
        setBlock(texts);
        ASSERT_TRUE(WindowDriver(window).runToEnd(CNetScanView::kStartId, 5000));
        QApplication::processEvents();
    }

    QStringList hostColumn()
    {
        QStringList hosts;
        for (int row = 0; row < list()->rowCount(); ++row)
            hosts << list()->rowTexts(row).value(1);
        return hosts;
    }

    CNetScanView window;
};

} // namespace

TEST_F(NetScanViewTest, OpensWithItsDefaults)
{
    EXPECT_EQ(window.property("templateId").toInt(), 130);
    EXPECT_EQ(window.windowTitle(), QString());
    const char* defaults[] = {"192", "168", "1", "1", "192", "168", "1", "1"};
    for (std::size_t i = 0; i < 8; ++i) {
        ASSERT_NE(octet(i), nullptr) << CNetScanView::kOctetIds[i];
        EXPECT_EQ(octet(i)->text(), QString::fromLatin1(defaults[i]));
    }
    ASSERT_NE(progress(), nullptr);
    EXPECT_EQ(progress()->minimum(), 0);
    EXPECT_EQ(progress()->maximum(), 100);
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_EQ(WindowDriver(window).control<QPushButton>(CNetScanView::kStartId)->text(), QStringLiteral("Start"));
    EXPECT_TRUE(WindowDriver(window).control<QPushButton>(CNetScanView::kStartId)->isDefault());
    EXPECT_EQ(WindowDriver(window).control<QPushButton>(CNetScanView::kStopId)->text(), QStringLiteral("Stop"));
    ASSERT_NE(window.commandAction(CommandId::Load), nullptr);

    QStringList labels;
    for (const QLabel* label : window.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Enter first IP Address")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Enter last IP Address")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Ping Replies:")));
    EXPECT_EQ(labels.count(QStringLiteral(".")), 6);

    ASSERT_EQ(list()->columnCount(), 5);
    const QStringList headers = {"count", "Host", "MAC", "RTT ms", "Byte"};
    const int w = list()->viewport()->width() / 7;
    const int widths[] = {w, 3 * w, 4 * w, w, w};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(list()->headerItem()->text(column), headers[column]);
        EXPECT_EQ(list()->columnWidth(column), widths[column]) << column;
    }
}

TEST_F(NetScanViewTest, SweepsTheBlockOneRowPerAddress)
{
    sweep({"192", "0", "2", "1", "192", "0", "2", "3"});
    ASSERT_EQ(list()->rowCount(), 3);
    EXPECT_EQ(list()->rowTexts(0), (QStringList{"1", "192.0.2.1", "02:00:00:00:00:01", "1", "64"}));
    EXPECT_EQ(list()->rowTexts(1), (QStringList{"2", "192.0.2.2", "02:00:00:00:00:02", "7", "64"}));
    EXPECT_EQ(list()->rowTexts(2), (QStringList{"3", "192.0.2.3", "---", "---", "down"}))
        << "a silent address shows no round-trip time, not the last one";
    ASSERT_EQ(network.attempts.size(), 3u);
    for (const EchoAttempt& attempt : network.attempts) {
        EXPECT_EQ(attempt.data, std::vector<std::uint8_t>(64, 0x45));
        EXPECT_EQ(attempt.timeoutMs, 500u);
        EXPECT_EQ(attempt.flags, 0);
    }
    EXPECT_EQ(window.run().control()->finished.load(), 1);
}

TEST_F(NetScanViewTest, EveryOctetRunsOverItsOwnRange)
{
    sweep({"127", "0", "1", "1", "127", "0", "2", "2"});
    EXPECT_EQ(hostColumn(), (QStringList{"127.0.1.1", "127.0.1.2", "127.0.2.1", "127.0.2.2"}));
    EXPECT_EQ(list()->rowTexts(3).value(0), QStringLiteral("4"));
}

TEST_F(NetScanViewTest, AnEmptyBlockEndsAtOnce)
{
    for (const auto& block : {std::array<const char*, 8>{"192", "0", "2", "1", "192", "0", "1", "9"},
                              std::array<const char*, 8>{"10", "0", "1", "250", "10", "0", "2", "5"}}) {
        sweep(block);
        EXPECT_EQ(list()->rowCount(), 0);
        ASSERT_NE(window.run().control(), nullptr);
        EXPECT_EQ(window.run().control()->finished.load(), 1);
    }
    EXPECT_TRUE(network.attempts.empty());
}

TEST_F(NetScanViewTest, AnOctetAbove255EndsTheRunAndKeepsTheRowsBefore)
{
    sweep({"192", "0", "2", "254", "192", "0", "2", "257"});
    EXPECT_EQ(hostColumn(), (QStringList{"192.0.2.254", "192.0.2.255"}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Invalid Host or IP Entered");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:");
    EXPECT_FALSE(window.run().isRunning());

    sweep({"192", "0", "2", "1", "192", "0", "2", "1"});
    EXPECT_EQ(hostColumn(), (QStringList{"192.0.2.1"})) << "Start works again";
}

TEST_F(NetScanViewTest, ProgressStepsByTenAndStartsOver)
{
    std::vector<int> seen; // the bar as each row arrives
    QObject::connect(list(), &CReportList::rowInserted, &window, [&] { seen.push_back(progress()->value()); });
    sweep({"192", "0", "2", "1", "192", "0", "2", "12"});
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 10}));
    EXPECT_EQ(progress()->value(), 10);

    // Start empties the bar, even while a run is in progress.
    network.onEcho = [](const EchoAttempt&) { QTest::qSleep(20); };
    setBlock({"192", "0", "2", "1", "192", "0", "2", "200"});
    ASSERT_TRUE(WindowDriver(window).click(CNetScanView::kStartId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress()->value() >= 30; }, 5000));
    const ScanJob* job = window.job();
    ASSERT_TRUE(WindowDriver(window).click(CNetScanView::kStartId));
    EXPECT_EQ(progress()->value(), 0);
    EXPECT_EQ(window.job(), job) << "the run goes on";
    ASSERT_TRUE(WindowDriver(window).click(CNetScanView::kStopId));
    EXPECT_FALSE(window.run().isRunning());
}

TEST_F(NetScanViewTest, SaveAndLoadTheList)
{
    sweep({"192", "0", "2", "1", "192", "0", "2", "3"});
    TempFolder dir;
    const std::string path = dir.file("scan.nts");
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Save)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Network Scan Files (*.nts)|*.nts||");
    std::stringstream saved;
    saved << std::ifstream(path).rdbuf();
    EXPECT_EQ(saved.str(), "1 192.0.2.1 02:00:00:00:00:01 1 64\n"
                           "2 192.0.2.2 02:00:00:00:00:02 7 64\n"
                           "3 192.0.2.3 --- --- down\n");

    const QList<QStringList> before = list()->allRows();
    list()->deleteAllRows();
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*list()));
    EXPECT_EQ(list()->allRows(), before);
}

TEST_F(NetScanViewTest, DoubleClickChoosesTheRowsAddressForThePortScan)
{
    sweep({"192", "0", "2", "1", "192", "0", "2", "2"});
    const std::size_t probes = network.attempts.size();
    EXPECT_EQ(doubleClickRow(list(), 0), QStringLiteral("Host:192.0.2.1"));
    EXPECT_EQ(window.lastPortScanHost(), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(network.attempts.size(), probes);
}

TEST_F(NetScanViewTest, ABlockOfMoreThan1024AddressesIsSweptOnlyWhenTheUserSaysSo)
{
    const struct {
        std::array<const char*, 8> block;
        const char* question; // nullptr: swept unasked
    } cases[] = {
        {{"192", "0", "0", "0", "192", "0", "3", "255"}, nullptr}, // 4 x 256 = 1024
        {{"192", "0", "2", "1", "192", "0", "6", "205"}, // 5 x 205 = 1025
         "The block from 192.0.2.1 to 192.0.6.205 holds 1025 addresses. Probe them all?"},
        {{"10", "0", "0", "1", "192", "168", "1", "1"}, // the far end left at its default
         "The block from 10.0.0.1 to 192.168.1.1 holds 61854 addresses. Probe them all?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block[6]);
        dialogs.reset();
        dialogs.messageAnswer = MessageAnswer::No;
        setBlock(c.block);
        ASSERT_TRUE(WindowDriver(window).click(CNetScanView::kStartId));
        if (!c.question) {
            EXPECT_TRUE(dialogs.messages.empty());
            EXPECT_TRUE(window.run().isRunning());
            ASSERT_TRUE(WindowDriver(window).click(CNetScanView::kStopId));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window.run().isRunning(); }, 5000));
            continue;
        }
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, c.question);
        EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:") << "the tool's own caption, as its other messages have";
        EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Question);
        EXPECT_FALSE(window.run().isRunning()) << "declined, yet it runs";
    }
    // Said yes to, the wide block is swept.
    network.attempts.clear();
    dialogs.reset();
    dialogs.messageAnswer = MessageAnswer::Yes;
    setBlock(cases[1].block);
    ASSERT_TRUE(WindowDriver(window).click(CNetScanView::kStartId));
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(window.run().isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return list()->rowCount() > 0; }, 5000));
    ASSERT_TRUE(WindowDriver(window).click(CNetScanView::kStopId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.run().isRunning(); }, 5000));
    EXPECT_FALSE(network.attempts.empty());
}
