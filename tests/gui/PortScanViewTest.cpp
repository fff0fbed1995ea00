// The host and the network port scan windows over loopback: the ports and addresses they walk,
// the rows and the finish message they show, Stop, a device out of sockets, the host port scan's
// reopening, and the MIB browser and Telnet windows they lead to.
#include "device/info/CMibBrowserView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/EventLoopWait.h"
#include "tests/gui/MenuOpensTool.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Rows = QList<QStringList>;

QString number(int port)
{
    return QString::number(port);
}

class PortScanWindowTest : public ::testing::Test {
protected:
    // Shows the window and waits for the finish message of the run that Start begins.
    bool scan(CPortScanWindow& window, int startId)
    {
        const std::size_t before = dialogs.messages.size();
        window.show();
        if (!WindowDriver(window).click(startId))
            return false;
        return waitInEventLoop([&] { return dialogs.messages.size() > before && !window.run().isRunning(); }, 15000);
    }
    static RecordingUserDialogs::Message finish(int openCount)
    {
        return {"Portscan finish " + std::to_string(openCount) + " open Ports found", "PortScan Status:",
                MessageIcon::Information};
    }
    static void expectMessage(const RecordingUserDialogs::Message& seen, const RecordingUserDialogs::Message& expected)
    {
        EXPECT_EQ(seen.text, expected.text);
        EXPECT_EQ(seen.caption, expected.caption);
        EXPECT_EQ(seen.icon, expected.icon);
    }
    static void choose(CPortScanWindow& window, int radioId)
    {
        auto* radio = WindowDriver(window).control<QRadioButton>(radioId);
        ASSERT_NE(radio, nullptr) << radioId;
        radio->click();
    }
    static bool isChecked(CPortScanWindow& window, int radioId)
    {
        auto* radio = WindowDriver(window).control<QRadioButton>(radioId);
        return radio && radio->isChecked();
    }
    static int progress(CPortScanWindow& window, int progressId)
    {
        return WindowDriver(window).control<QProgressBar>(progressId)->value();
    }

    RecordingUserDialogs dialogs;
    FakeResolver resolver; // no test here asks DNS
};

class HostPortScanTest : public PortScanWindowTest {
protected:
    HostPortScanTest() { window.setHost(QStringLiteral("127.0.0.1")); }

    // Each opening selects List and fast again, so the window is open before a mode is chosen.
    bool scanList(const QString& ports)
    {
        window.show();
        choose(window, CPortScanWindow::kListModeId);
        WindowDriver(window).enterText(CHostPortScanView::kPortListId, ports);
        return scan(window, CHostPortScanView::kStartId);
    }
    bool scanRange(int first, int last)
    {
        window.show();
        choose(window, CPortScanWindow::kRangeModeId);
        WindowDriver(window).enterText(CHostPortScanView::kFirstPortId, number(first));
        WindowDriver(window).enterText(CHostPortScanView::kLastPortId, number(last));
        return scan(window, CHostPortScanView::kStartId);
    }
    Rows rows() const { return window.resultList()->allRows(); }
    int progress() { return PortScanWindowTest::progress(window, CHostPortScanView::kProgressId); }

    CHostPortScanView window;
};

// The tool that `window` keeps from the tool hand-off.
template <typename Tool>
Tool* handedOff(QWidget& window)
{
    return window.findChild<Tool*>(QString(), Qt::FindDirectChildrenOnly);
}

// Works whatever is modal next with `act` until it returns true, then stops.
class ModalDriver {
public:
    explicit ModalDriver(std::function<bool(QWidget* modal)> act) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && act_(modal))
                timer_.stop();
        });
        timer_.start(10);
    }

private:
    std::function<bool(QWidget*)> act_;
    QTimer timer_;
};

} // namespace

TEST_F(HostPortScanTest, OpensWithTheHostAndItsDefaults)
{
    window.setHost(QStringLiteral("192.0.2.5"));
    window.show();
    EXPECT_EQ(window.property("templateId").toInt(), CHostPortScanView::kTemplateId);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Scan:"));
    EXPECT_EQ(WindowDriver(window).control<QLabel>(CHostPortScanView::kHostStaticId)->text(),
              QStringLiteral("Host:192.0.2.5"));
    EXPECT_TRUE(isChecked(window, CPortScanWindow::kFastId));
    EXPECT_TRUE(isChecked(window, CPortScanWindow::kListModeId));
    EXPECT_EQ(handedOff<CMibBrowserView>(window)->presetHost(), QStringLiteral("192.0.2.5"));
    QStringList headers;
    for (int column = 0; column < window.resultList()->columnCount(); ++column)
        headers << window.resultList()->headerItem()->text(column);
    EXPECT_EQ(headers, (QStringList{"Host", "Port", "Description"}));
    EXPECT_EQ(window.run().control(), nullptr) << "nothing is probed before Start";
}

TEST_F(HostPortScanTest, ListsTheOpenPortsInWalkOrderAndReportsTheirCount)
{
    LoopbackListener first("127.0.0.1");
    LoopbackListener second("127.0.0.1");
    const std::uint16_t closed = platform::closedLoopbackPort();
    ASSERT_TRUE(first.listening() && second.listening() && closed != 0);

    window.show();
    for (const int speed : {CPortScanWindow::kFastId, CPortScanWindow::kSlowId}) {
        dialogs.reset();
        choose(window, speed);
        // Port 0 for the empty item: refused on loopback.
        ASSERT_TRUE(scanList(number(second.port()) + ", " + number(closed) + ",," + number(first.port())));
        EXPECT_EQ(rows(), (Rows{{"127.0.0.1", number(second.port()), "port up"},
                                {"127.0.0.1", number(first.port()), "port up"}}))
            << speed;
        ASSERT_EQ(dialogs.messages.size(), 1u) << speed;
        expectMessage(dialogs.messages[0], finish(2));
        EXPECT_EQ(progress(), 40) << "one step of 10 per port probed";
    }
}

TEST_F(HostPortScanTest, ProgressStepsOncePerPortAndStartsOver)
{
    const std::uint16_t closed = platform::closedLoopbackPort();
    const struct {
        const char* what;
        int first;
        int last;
        int progress;
    } cases[] = {
        {"six ports", closed, closed + 5, 60},
        {"an empty range", 80, 79, 0},
        {"twelve ports wrap once", closed, closed + 11, 10},
    };
    for (const auto& c : cases) {
        dialogs.reset();
        ASSERT_TRUE(scanRange(c.first, c.last)) << c.what;
        EXPECT_EQ(progress(), c.progress) << c.what;
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
    }
}

TEST_F(HostPortScanTest, StopEndsAWaitingRunWithOneFinishAndStartWorksAgain)
{
    UnansweringPort unanswering;
    if (!unanswering.ready())
        GTEST_SKIP() << "the loopback listener's queue could not be filled";
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());

    window.show();
    choose(window, CPortScanWindow::kSlowId);
    WindowDriver(window).enterText(CHostPortScanView::kPortListId, number(unanswering.port()));
    WindowDriver(window).click(CHostPortScanView::kStartId);
    ASSERT_TRUE(window.run().isRunning());
    waitInEventLoop([] { return false; }, 100);
    WindowDriver(window).click(CHostPortScanView::kStopId);
    EXPECT_FALSE(window.run().isRunning());
    ASSERT_EQ(dialogs.messages.size(), 1u) << "the finish follows the Stop";
    expectMessage(dialogs.messages[0], finish(0));
    waitInEventLoop([] { return false; }, 100);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "and is not shown a second time";

    ASSERT_TRUE(scanList(number(open.port())));
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(HostPortScanTest, ADeviceOutOfSocketsEndsTheRunWithTheFinish)
{
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());
    {
        // A run beforehand in a window of its own, so that the event loop has made whatever
        // descriptors it keeps, while this window holds no earlier run that could free one.
        CHostPortScanView warmUp;
        warmUp.setHost(QStringLiteral("127.0.0.1"));
        WindowDriver(warmUp).enterText(CHostPortScanView::kPortListId, number(open.port()));
        ASSERT_TRUE(scan(warmUp, CHostPortScanView::kStartId));
        dialogs.reset();
    }
    window.show();
    constexpr int kPorts = 8;
    QStringList ports;
    for (int i = 0; i < kPorts; ++i)
        ports << number(open.port());
    WindowDriver(window).enterText(CHostPortScanView::kPortListId, ports.join(QLatin1Char(',')));
    {
        // Nothing is painted while the descriptors are out: Qt paints on threads of a pool of its
        // own, which it starts when painting wants them, and a new one that cannot have its
        // wake-up descriptor ends the program; one that ends frees a descriptor a probe could take.
        window.setUpdatesEnabled(false);
        // Room for the run's own wake-up descriptor, none for a probe's socket.
        NoFreeDescriptors exhausted(1);
        ASSERT_TRUE(exhausted.active());
        WindowDriver(window).click(CHostPortScanView::kStartId);
        ASSERT_TRUE(waitInEventLoop([&] { return !dialogs.messages.empty() && !window.run().isRunning(); }, 5000));
    }
    window.setUpdatesEnabled(true);
    expectMessage(dialogs.messages[0], finish(0));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(progress(), 10) << "no port was probed after the one without a socket";
    EXPECT_FALSE(window.run().isRunning());

    dialogs.reset();
    ASSERT_TRUE(scanList(number(open.port())));
    EXPECT_EQ(rows().size(), 1) << "Start works again";
}

TEST_F(HostPortScanTest, EachOpeningKeepsHostAndProgressAndStartsWithAnEmptyListAndTheTemplatesPortFields)
{
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());
    window.show();
    choose(window, CPortScanWindow::kSlowId);
    ASSERT_TRUE(scanList(number(open.port()) + "," + number(open.port()) + ",0"));
    ASSERT_EQ(rows().size(), 2);
    choose(window, CPortScanWindow::kRangeModeId);
    WindowDriver(window).enterText(CHostPortScanView::kFirstPortId, QStringLiteral("20"));
    WindowDriver(window).enterText(CHostPortScanView::kLastPortId, QStringLiteral("25"));
    window.commandAction(CommandId::Ok)->trigger();

    window.setHost(QStringLiteral("lab-host"));
    window.show();
    EXPECT_TRUE(rows().isEmpty());
    for (const int field : {CHostPortScanView::kPortListId, CHostPortScanView::kFirstPortId,
                            CHostPortScanView::kLastPortId})
        EXPECT_EQ(WindowDriver(window).edit(field)->text(), QString()) << "the last opening's ports stayed in " << field;
    EXPECT_EQ(progress(), 30);
    EXPECT_EQ(WindowDriver(window).control<QLabel>(CHostPortScanView::kHostStaticId)->text(),
              QStringLiteral("Host:lab-host"));
    EXPECT_TRUE(isChecked(window, CPortScanWindow::kFastId));
    EXPECT_TRUE(isChecked(window, CPortScanWindow::kListModeId));
    EXPECT_EQ(handedOff<CMibBrowserView>(window)->presetHost(), QStringLiteral("lab-host"));
}

TEST_F(HostPortScanTest, TheProgressBarIsAsWideAsTcpPortScansOnTheHandheldScreen)
{
    CNetPortScanView tcpPortScan;
    for (QWidget* each : std::initializer_list<QWidget*>{&window, &tcpPortScan}) {
        each->resize(240, 320);
        each->show();
    }
    QCoreApplication::processEvents();
    const auto* ours = WindowDriver(window).control<QProgressBar>(CHostPortScanView::kProgressId);
    const auto* theirs = WindowDriver(tcpPortScan).control<QProgressBar>(CNetPortScanView::kProgressId);
    ASSERT_TRUE(ours && theirs);
    EXPECT_GE(ours->width(), theirs->width() - 2) << "one step of 10 % would be " << ours->width() / 10 << " px";
    EXPECT_GE(ours->width(), 60);
    tcpPortScan.close();
}

TEST_F(HostPortScanTest, TheProgressBarHasARowOfItsOwnTheWidthOfTheListOnTheHandheldScreen)
{
    window.resize(240, 320);
    window.show();
    QCoreApplication::processEvents();
    const auto* bar = WindowDriver(window).control<QProgressBar>(CHostPortScanView::kProgressId);
    ASSERT_NE(bar, nullptr);
    const QRect barPlace(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->window() != &window || !button->isVisible())
            continue;
        const QRect place(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(place.bottom() < barPlace.top() || place.top() > barPlace.bottom())
            << button->text().toStdString() << " shares the bar's row";
    }
    EXPECT_GE(bar->width(), window.resultList()->width() - 2);
}

TEST_F(HostPortScanTest, TheMibBrowserButtonOpensTheBrowserForTheHost)
{
    window.setHost(QStringLiteral("192.0.2.5"));
    window.show();
    int templateId = 0;
    QString host;
    ModalDriver driver([&](QWidget* modal) {
        if (modal == &window)
            return false;
        templateId = modal->property("templateId").toInt();
        host = WindowDriver(*modal).edit(CMibBrowserView::kHostId)->text();
        qobject_cast<QDialog*>(modal)->reject();
        return true;
    });
    WindowDriver(window).click(CHostPortScanView::kMibBrowserId); // modal until the driver closes it
    EXPECT_EQ(templateId, CMibBrowserView::kTemplateId);
    EXPECT_EQ(host, QStringLiteral("192.0.2.5"));
}

TEST_F(HostPortScanTest, ADoubleClickedRowConnectsTelnetToItsHostAndPort)
{
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());
    ASSERT_TRUE(scanList(number(open.port())));
    ASSERT_EQ(rows().size(), 1);

    bool askedForHost = false;
    int state = kTelnetDisconnected;
    ModalDriver driver([&](QWidget* modal) {
        if (qobject_cast<CTelnetConnectDlg*>(modal)) {
            askedForHost = true;
            qobject_cast<QDialog*>(modal)->reject();
            return false;
        }
        auto* telnet = qobject_cast<CTelnetView*>(modal);
        if (!telnet)
            return false;
        waitInEventLoop([&] { return telnet->connectionState() == kTelnetConnected; }, 3000);
        state = telnet->connectionState();
        telnet->commandAction(CommandId::Ok)->trigger();
        return true;
    });
    CReportList* list = window.resultList();
    ASSERT_TRUE(waitUntilListSettled(*list));
    const QRect rect = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(handedOff<CTelnetView>(window)->presetHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(handedOff<CTelnetView>(window)->presetPort(), number(open.port()));
    EXPECT_FALSE(askedForHost) << "a preset port connects at once";
    EXPECT_EQ(state, kTelnetConnected);
}

TEST_F(HostPortScanTest, ADoubleClickWithoutARowOpensTelnetThatAsksForTheHost)
{
    window.show();
    bool askedForHost = false;
    ModalDriver driver([&](QWidget* modal) {
        if (qobject_cast<CTelnetConnectDlg*>(modal)) {
            askedForHost = true;
            qobject_cast<QDialog*>(modal)->reject();
            return false;
        }
        if (auto* telnet = qobject_cast<CTelnetView*>(modal)) {
            telnet->commandAction(CommandId::Ok)->trigger();
            return true;
        }
        return false;
    });
    QTest::mouseDClick(window.resultList()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(handedOff<CTelnetView>(window)->presetHost().isEmpty());
    EXPECT_TRUE(handedOff<CTelnetView>(window)->presetPort().isEmpty());
    EXPECT_TRUE(askedForHost);
}

// --- The network port scan ---

class NetPortScanTest : public PortScanWindowTest {
protected:
    bool scanBlock(const QString& start, const QString& end, const QString& ports)
    {
        WindowDriver driver(window);
        driver.enterText(CNetPortScanView::kStartAddressId, start);
        driver.enterText(CNetPortScanView::kEndAddressId, end);
        driver.enterText(CNetPortScanView::kPortListId, ports);
        return scan(window, CNetPortScanView::kStartId);
    }
    Rows rows() const { return window.resultList()->allRows(); }

    CNetPortScanView window;
};

TEST_F(NetPortScanTest, OpensWithItsDefaults)
{
    window.show();
    EXPECT_EQ(window.property("templateId").toInt(), CNetPortScanView::kTemplateId);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TCP PortScan"));
    WindowDriver driver(window);
    EXPECT_EQ(driver.edit(CNetPortScanView::kStartAddressId)->text(), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(driver.edit(CNetPortScanView::kEndAddressId)->text(), QStringLiteral("192.168.1.1"));
    EXPECT_TRUE(isChecked(window, CPortScanWindow::kFastId));
    EXPECT_TRUE(isChecked(window, CPortScanWindow::kListModeId));
}

TEST_F(NetPortScanTest, RefusesTextsThatNameNoAddressBlock)
{
    window.show();
    const struct {
        const char* start;
        const char* end;
    } cases[] = {{"", ""}, {"", "127.0.0.1"}, {"0.0.0.0", ""}, {"127.0.0.1", "127.0.0.256"}};
    for (const auto& c : cases) {
        dialogs.reset();
        WindowDriver(window).enterText(CNetPortScanView::kStartAddressId, QString::fromLatin1(c.start));
        WindowDriver(window).enterText(CNetPortScanView::kEndAddressId, QString::fromLatin1(c.end));
        WindowDriver(window).click(CNetPortScanView::kStartId);
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.start << " " << c.end;
        expectMessage(dialogs.messages[0], {"Invalid Host or IP Entered", "PortScan Status:", MessageIcon::Error});
        EXPECT_EQ(window.run().control(), nullptr) << c.start << " " << c.end;
    }
}

TEST_F(NetPortScanTest, ABlockListsAllOpenPortsOfOneAddressBeforeTheNext)
{
    LoopbackListener onFirst("127.0.0.1");
    ASSERT_TRUE(onFirst.listening());
    LoopbackListener onThird("127.0.0.3", onFirst.port());
    LoopbackListener onSecond("127.0.0.2");
    ASSERT_TRUE(onThird.listening() && onSecond.listening());

    ASSERT_TRUE(scanBlock("127.0.0.1", "127.0.0.3", number(onSecond.port()) + "," + number(onFirst.port())));
    EXPECT_EQ(rows(), (Rows{{"127.0.0.1", number(onFirst.port()), "port up"},
                            {"127.0.0.2", number(onSecond.port()), "port up"},
                            {"127.0.0.3", number(onFirst.port()), "port up"}}));
    expectMessage(dialogs.messages.back(), finish(3));

    dialogs.reset();
    ASSERT_TRUE(scanBlock("127.0.0.3", "127.0.0.1", number(onFirst.port())));
    EXPECT_TRUE(rows().isEmpty()) << "an end below the start spans no address";
    expectMessage(dialogs.messages.back(), finish(0));
}

TEST_F(NetPortScanTest, BlanksAroundPastedAddressesAreNoPartOfThem)
{
    LoopbackListener onFirst("127.0.0.1");
    ASSERT_TRUE(onFirst.listening());
    LoopbackListener onThird("127.0.0.3", onFirst.port());
    ASSERT_TRUE(onThird.listening());
    const QString port = number(onFirst.port());

    ASSERT_TRUE(scanBlock(QStringLiteral("127.0.0.1 "), QStringLiteral("\t127.0.0.3 "), port));
    EXPECT_EQ(rows(), (Rows{{"127.0.0.1", port, "port up"}, {"127.0.0.3", port, "port up"}}))
        << "the block from the first to the third address, its rows without the blanks";
}

TEST_F(NetPortScanTest, AnEndThatIsNoAddressKeepsTheLastOneOrElseIsTheStart)
{
    LoopbackListener onFirst("127.0.0.1");
    ASSERT_TRUE(onFirst.listening());
    LoopbackListener onThird("127.0.0.3", onFirst.port());
    ASSERT_TRUE(onThird.listening());
    const QString port = number(onFirst.port());

    const struct {
        const char* end;
        int openPorts;
    } runs[] = {{"abc", 1}, {"127.0.0.3", 2}, {"abc", 2}, {"", 1}};
    for (const auto& run : runs) {
        ASSERT_TRUE(scanBlock("127.0.0.1", QString::fromLatin1(run.end), port)) << run.end;
        EXPECT_EQ(rows().size(), run.openPorts) << run.end;
    }
}

TEST_F(NetPortScanTest, AHostNameIsOneHostResolvedOnce)
{
    resolver.add("lab-loop", "127.0.0.1");
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());
    const QString port = number(open.port());

    ASSERT_TRUE(scanBlock("lab-loop", "127.0.0.9", port + "," + port));
    EXPECT_EQ(rows(), (Rows{{"lab-loop", port, "port up"}, {"lab-loop", port, "port up"}}));
    EXPECT_EQ(resolver.askedNames, (std::vector<std::string>{"lab-loop"}));

    // Whatever is not four dotted octets is a name, however it begins, and the end does not
    // count: a name that begins with a digit is no address block, and is scanned when it resolves.
    resolver.add("1und1.example", "127.0.0.1");
    resolver.askedNames.clear();
    ASSERT_TRUE(scanBlock("1und1.example", "127.0.0.9", port));
    EXPECT_EQ(rows(), (Rows{{"1und1.example", port, "port up"}}));
    EXPECT_EQ(resolver.askedNames, (std::vector<std::string>{"1und1.example"}));

    const struct {
        const char* name;
        RecordingUserDialogs::Message told;
    } unknown[] = {
        {"nowhere", finish(0)}, // an unknown name is no error
        // Begun like an address and none, nor a name that resolves: refused as an address is.
        {"2und2.example", {"Invalid Host or IP Entered", "PortScan Status:", MessageIcon::Error}},
        {"127.0.0.300", {"Invalid Host or IP Entered", "PortScan Status:", MessageIcon::Error}},
        {"0abc", {"Invalid Host or IP Entered", "PortScan Status:", MessageIcon::Error}},
    };
    for (const auto& c : unknown) {
        SCOPED_TRACE(c.name);
        dialogs.reset();
        resolver.askedNames.clear();
        ASSERT_TRUE(scanBlock(QString::fromLatin1(c.name), "127.0.0.9", port));
        EXPECT_TRUE(rows().isEmpty());
        // Once for the host, on the worker: an IPv4 address asked for first, then, as there is
        // none, an IPv6 one.
        EXPECT_EQ(resolver.askedNames, (std::vector<std::string>{c.name, c.name}));
        ASSERT_EQ(dialogs.messages.size(), 1u) << "one message, no finish after a refusal";
        expectMessage(dialogs.messages[0], c.told);
        EXPECT_FALSE(window.run().isRunning());
    }
    // Start works again.
    dialogs.reset();
    ASSERT_TRUE(scanBlock("lab-loop", "", port));
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(NetPortScanTest, AWideBlockIsScannedOnlyWhenTheUserSaysSo)
{
    LoopbackListener open("127.0.0.1");
    ASSERT_TRUE(open.listening());
    const QString port = number(open.port());

    // 127.0.0.1 to 127.0.4.1: 1 x 1 x 5 x 1 addresses, scanned unasked.
    dialogs.messageAnswer = MessageAnswer::No;
    ASSERT_TRUE(scanBlock("127.0.0.1", "127.0.4.1", port));
    EXPECT_EQ(rows().size(), 1);
    for (const auto& message : dialogs.messages)
        EXPECT_NE(message.icon, MessageIcon::Question);

    // 127.0.0.1 to 127.0.4.255: 5 x 255 = 1,275 addresses. Declined, nothing runs.
    dialogs.reset();
    dialogs.messageAnswer = MessageAnswer::No;
    WindowDriver driver(window);
    driver.enterText(CNetPortScanView::kStartAddressId, QStringLiteral("127.0.0.1"));
    driver.enterText(CNetPortScanView::kEndAddressId, QStringLiteral("127.0.4.255"));
    driver.click(CNetPortScanView::kStartId);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    expectMessage(dialogs.messages[0], {"The block from 127.0.0.1 to 127.0.4.255 holds 1275 addresses. Probe them all?",
                                        "PortScan Status:", MessageIcon::Question});
    EXPECT_FALSE(window.run().isRunning());
    EXPECT_EQ(rows().size(), 1) << "the last run's rows stay";

    // Accepted, all of them are scanned.
    dialogs.reset();
    dialogs.messageAnswer = MessageAnswer::Yes;
    ASSERT_TRUE(scanBlock("127.0.0.1", "127.0.4.255", port));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Question);
    expectMessage(dialogs.messages.back(), finish(1));
    EXPECT_EQ(rows().size(), 1);
}

TEST(NetPortScanMenu, TcpPortScanOpensTheNetworkPortScan)
{
    EXPECT_EQ(templateOpenedByMenu(CommandId::TcpPortScan), CNetPortScanView::kTemplateId);
}
