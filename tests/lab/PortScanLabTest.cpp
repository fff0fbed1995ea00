// The host and the network port scan through their real windows (offscreen) against the lab:
// listeners the fixture opens on lab-far and on the two hosts of the client link, the telnetd
// that already serves port 23 on lab-far, and ports of lab-far that nftables drops there, so a
// scan meets open, refused and unanswered ports. From a result row the host port scan goes on to
// the MIB browser (lab-far's snmpd) and to the Telnet window (lab-far's telnetd).
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/icmp/IcmpPlatform.h"
#include "device/info/CMibBrowserView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/net/HostResolution.h"
#include "tests/support/LabSockets.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kFarNamespace[] = "sdl-far";
constexpr char kHost1Namespace[] = "sdl-host1";
constexpr char kHost2Namespace[] = "sdl-host2";

// What the fixture opens. lab-far also has vsftpd on 21 (tests/lab/peers.d/vsftpd.sh), telnetd
// on 23 (tests/lab/peers.d/telnetd.sh) and snmpd's SMUX port 199 (tests/lab/peers.d/snmpd.sh).
const std::vector<int> kFarListenPorts = {42, 389, 2049, 8080};
const std::vector<int> kHost1ListenPorts = {42, 8080};
const std::vector<int> kHost2ListenPorts = {42, 389, 2049};
// Ports of lab-far whose connects its firewall drops: no answer at all, not even a refusal.
constexpr char kFarDroppedPorts[] = "{ 24, 2000, 8085 }";

constexpr auto kFastBound = 500ms;
constexpr auto kSlowBound = 3000ms;
// What a busy machine may add to a run that waits one bound: starting the run, the hand-over of
// every step to the window, the finish message.
constexpr auto kSlack = 1000ms;
constexpr int kRunLimitMs = 60000;

// The description a row gives a port, as the service table names it.
QString serviceName(int port)
{
    static const std::map<int, QString> names = {
        {21, "ftp"}, {23, "telnet"}, {42, "name"}, {199, "smux"}, {389, "#ldap"}, {2049, "#shilp"}, {2121, "port up"}, {8080, "port up"},
    };
    const auto name = names.find(port);
    return name == names.end() ? QStringLiteral("(a port the test does not open)") : name->second;
}

QStringList portRow(const QString& host, int port)
{
    return {host, QString::number(port), serviceName(port)};
}

QList<QStringList> portRows(const QString& host, const std::vector<int>& ports)
{
    QList<QStringList> rows;
    for (const int port : ports)
        rows.append(portRow(host, port));
    return rows;
}

std::string finishText(int openCount)
{
    return "Portscan finish " + std::to_string(openCount) + " open Ports found";
}

// Listening TCP sockets inside other lab namespaces, each opened by a short-lived thread that
// enters the namespace, so every thread of this process stays in the client's; a socket keeps
// listening where it was made. One thread accepts and at once closes whatever connects, so the
// queue of a listener never fills however often it is scanned. Everything goes with the object,
// and with the process should the test crash.
class LabListeners {
public:
    struct Host {
        const char* ns;
        std::vector<int> ports;
    };

    explicit LabListeners(const std::vector<Host>& hosts)
    {
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            return;
        for (const Host& host : hosts) {
            for (const int port : host.ports) {
                const int fd = lab::listenInNamespace(host.ns, port, SOCK_NONBLOCK);
                if (fd < 0) {
                    std::fprintf(stderr, "could not listen on %s port %d\n", host.ns, port);
                    return;
                }
                listening_.push_back(fd);
            }
        }
        acceptor_ = std::thread([this] { acceptUntilWoken(); });
        ready_ = true;
    }
    ~LabListeners()
    {
        if (acceptor_.joinable()) {
            const char wake = 0;
            while (::write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
            }
            acceptor_.join();
        }
        for (const int fd : listening_)
            ::close(fd);
        for (const int fd : wake_) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    LabListeners(const LabListeners&) = delete;
    LabListeners& operator=(const LabListeners&) = delete;

    bool ready() const { return ready_; }

private:

    void acceptUntilWoken()
    {
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}};
        for (const int fd : listening_)
            watched.push_back({fd, POLLIN, 0});
        for (;;) {
            if (::poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (watched[0].revents != 0)
                return;
            for (std::size_t i = 1; i < watched.size(); ++i) {
                if (watched[i].revents == 0)
                    continue;
                int connection;
                while ((connection = ::accept4(watched[i].fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0)
                    ::close(connection);
            }
        }
    }

    int wake_[2] = {-1, -1};
    std::vector<int> listening_;
    std::thread acceptor_;
    bool ready_ = false;
};

// Once a modal window of type Window is up (opened by what the caller does next), runs `work` on
// it and closes it again, whatever `work` found; gives up after ten seconds.
template <typename Window>
void whenModalOpens(std::function<void(Window&)> work)
{
    auto* look = new QTimer;
    const auto started = Clock::now();
    QObject::connect(look, &QTimer::timeout, [look, work = std::move(work), started] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window) {
            if (Clock::now() - started > 10s) {
                look->stop();
                look->deleteLater();
                ADD_FAILURE() << "no " << Window::staticMetaObject.className() << " opened";
            }
            return;
        }
        look->stop();
        look->deleteLater();
        work(*window);
        window->reject();
    });
    look->start(5);
}

// A line "KEY value" of the lab agent's configuration (tests/lab/peers.d/snmpd.sh).
std::string agentSetting(const std::string& key)
{
    const char* runDir = std::getenv("SONDEL_LAB_RUN_DIR");
    std::ifstream in(std::string(runDir ? runDir : "/run/sdl-lab") + "/snmpd.conf");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return "(no " + key + " in snmpd.conf)";
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The ports a run walks: a List text, or the first and the last port of a Range.
struct Ports {
    bool range;
    const char* list;
    int first;
    int last;
};
Ports listOf(const char* list)
{
    return {false, list, 0, 0};
}
Ports rangeOf(int first, int last)
{
    return {true, "", first, last};
}

// What a run left: its rows, what the user was told, and the time from Start to the finish
// message.
struct Outcome {
    bool ended = false;
    QList<QStringList> rows;
    std::vector<RecordingUserDialogs::Message> messages;
    std::chrono::milliseconds took{0};
};

class PortScanLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        setHostResolver(nullptr);
        setIcmpPlatform(nullptr);
        unsetenv("SONDEL_PROBES_IN_FLIGHT");
        // Every address here lies in the lab; should a scan ever reach past it, the client drops
        // what would go there before it is sent.
        guard_.emplace("", "output",
                       "ip daddr != { 127.0.0.0/8, 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24 } drop",
                       "sondel_portscan_guard");
        ASSERT_TRUE(guard_->added());
        dropped_.emplace(kFarNamespace, "input", std::string("tcp dport ") + kFarDroppedPorts + " drop",
                         "sondel_portscan_dropped");
        ASSERT_TRUE(dropped_->added());
        listeners_.emplace(std::vector<LabListeners::Host>{
            {kFarNamespace, kFarListenPorts}, {kHost1Namespace, kHost1ListenPorts}, {kHost2Namespace, kHost2ListenPorts}});
        ASSERT_TRUE(listeners_->ready());
        dialogs.reset();
    }
    void TearDown() override { unsetenv("SONDEL_PROBES_IN_FLIGHT"); }

    // Chooses speed and ports in a port scan window whose port fields have the given ids.
    static void choose(CPortScanWindow& window, bool slow, const Ports& ports, int listId, int firstId, int lastId)
    {
        const WindowDriver driver(window);
        driver.click(slow ? CPortScanWindow::kSlowId : CPortScanWindow::kFastId);
        driver.click(ports.range ? CPortScanWindow::kRangeModeId : CPortScanWindow::kListModeId);
        driver.enterText(listId, QString::fromLatin1(ports.list));
        driver.enterText(firstId, ports.range ? QString::number(ports.first) : QString());
        driver.enterText(lastId, ports.range ? QString::number(ports.last) : QString());
    }

    // Presses Start and serves events until the finish message has come and the run has ended.
    Outcome runToFinish(CPortScanWindow& window, int startId, int listId)
    {
        dialogs.reset();
        std::optional<Clock::time_point> finished;
        const auto started = Clock::now();
        EXPECT_TRUE(WindowDriver(window).click(startId));
        Outcome outcome;
        outcome.ended = waitInEventLoop(
            [&] {
                if (!finished && !dialogs.messages.empty())
                    finished = Clock::now();
                return finished && !window.run().isRunning();
            },
            kRunLimitMs);
        outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(finished.value_or(Clock::now()) - started);
        outcome.rows = WindowDriver(window).rows(listId);
        outcome.messages = dialogs.messages;
        return outcome;
    }

    // A network port scan from `start` to `end` (a name: `start` alone).
    Outcome netScan(CNetPortScanView& window, const char* start, const char* end, bool slow, const Ports& ports)
    {
        const WindowDriver driver(window);
        driver.enterText(CNetPortScanView::kStartAddressId, QString::fromLatin1(start));
        driver.enterText(CNetPortScanView::kEndAddressId, QString::fromLatin1(end));
        choose(window, slow, ports, CNetPortScanView::kPortListId, CNetPortScanView::kFirstPortId,
               CNetPortScanView::kLastPortId);
        return runToFinish(window, CNetPortScanView::kStartId, CNetPortScanView::kListId);
    }
    Outcome netScan(const char* start, const char* end, bool slow, const Ports& ports)
    {
        CNetPortScanView window;
        window.show();
        return netScan(window, start, end, slow, ports);
    }

    // A host port scan of the window's host, in fast mode.
    Outcome hostScan(CHostPortScanView& window, const char* list)
    {
        choose(window, false, listOf(list), CHostPortScanView::kPortListId, CHostPortScanView::kFirstPortId,
               CHostPortScanView::kLastPortId);
        return runToFinish(window, CHostPortScanView::kStartId, CHostPortScanView::kListId);
    }

    static void expectFinishMessage(const Outcome& outcome, int openCount)
    {
        ASSERT_EQ(outcome.messages.size(), 1u);
        EXPECT_EQ(outcome.messages[0].text, finishText(openCount));
        EXPECT_EQ(outcome.messages[0].caption, "PortScan Status:");
        EXPECT_EQ(outcome.messages[0].icon, MessageIcon::Information);
    }

    RecordingUserDialogs dialogs;

private:
    std::optional<lab::LabFirewallRule> guard_;
    std::optional<lab::LabFirewallRule> dropped_;
    std::optional<LabListeners> listeners_;
};

} // namespace

TEST_F(PortScanLab, ListAndRangeInBothSpeedsFindExactlyTheOpenPortsWithTheirNames)
{
    // Ports out of order, one given twice, refused ones (1, 8081) and dropped ones (24, 2000)
    // among them: the rows follow the list, a port given twice is found twice.
    const char* const list = "8080,1,23,24,42,389,2000,2049,8081,23";
    const std::vector<int> openInList = {8080, 23, 42, 389, 2049, 23};
    const struct {
        const char* name;
        const char* start; // an address, or a name scanned as one host
        bool slow;
        Ports ports;
        std::vector<int> open;
    } cases[] = {
        {"list, fast, by address", lab::kFarAddress, false, listOf(list), openInList},
        {"list, slow, by name", lab::kFarName, true, listOf(list), openInList},
        {"range, fast, by name", lab::kFarName, false, rangeOf(1, 2100), {21, 23, 42, 199, 389, 2049}},
        // lab-far's FTP server with TLS listens on 2121.
        {"range, slow, by address", lab::kFarAddress, true, rangeOf(2040, 8090), {2049, 2121, 8080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNetPortScanView window;
        window.show();
        const Outcome outcome = netScan(window, c.start, c.start, c.slow, c.ports);
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.rows, portRows(QString::fromLatin1(c.start), c.open));
        expectFinishMessage(outcome, static_cast<int>(c.open.size()));
        ASSERT_NE(window.job(), nullptr);
        EXPECT_EQ(window.job()->finished.load(), 1);
        // Each selection holds a dropped port, whose connect waits out the mode's bound.
        EXPECT_GE(outcome.took, (c.slow ? kSlowBound : kFastBound) - 20ms);
    }
}

TEST_F(PortScanLab, AnIPv6HostIsScannedAlonePortByPortOverIPv6)
{
    // Every address here lies in the lab's IPv6 prefix too; the link's own neighbour discovery
    // (link-local and link-scope multicast) must pass for anything to be reached.
    const lab::LabFirewallRule guard6("", "output",
                                      "ip6 daddr != { ::1, 2001:db8::/32, fe80::/10, ff02::/16 } drop",
                                      "sondel_portscan_guard6", "ip6");
    ASSERT_TRUE(guard6.added());
    const char* const list = "8080,1,23,42,389,2049,8081";
    const std::vector<int> open = {8080, 23, 42, 389, 2049};
    // The network port scan's start is an address only as four dotted octets: an IPv6 address,
    // like a name, is one host scanned alone.
    for (const char* host : {lab::kFarAddress6, lab::kFarName6, "[2001:db8:3::10]"}) {
        SCOPED_TRACE(host);
        const Outcome outcome = netScan(host, host, false, listOf(list));
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.rows, portRows(QString::fromLatin1(host), open));
        expectFinishMessage(outcome, static_cast<int>(open.size()));
    }
}

TEST_F(PortScanLab, AnUnansweredPortCostsTheModesBoundAndARefusedOneAlmostNothing)
{
    const struct {
        const char* name;
        bool slow;
        std::chrono::milliseconds bound;
    } modes[] = {{"fast", false, kFastBound}, {"slow", true, kSlowBound}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        // The three dropped ports wait together, so the run waits one bound, not three.
        const Outcome dropped = netScan(lab::kFarAddress, lab::kFarAddress, mode.slow, listOf("24,2000,8085"));
        ASSERT_TRUE(dropped.ended);
        EXPECT_TRUE(dropped.rows.isEmpty());
        expectFinishMessage(dropped, 0);
        EXPECT_GE(dropped.took, mode.bound - 20ms);
        EXPECT_LE(dropped.took, mode.bound + kSlack);

        // Refused ports one at a time: ten of them together cost less than one unanswered port.
        setenv("SONDEL_PROBES_IN_FLIGHT", "1", 1);
        const Outcome refused =
            netScan(lab::kFarAddress, lab::kFarAddress, mode.slow, listOf("1,2,3,4,5,6,7,8,9,10"));
        unsetenv("SONDEL_PROBES_IN_FLIGHT");
        ASSERT_TRUE(refused.ended);
        EXPECT_TRUE(refused.rows.isEmpty());
        expectFinishMessage(refused, 0);
        EXPECT_LT(refused.took, mode.bound);
        std::printf("%s: 3 unanswered ports together %lld ms, 10 refused ports one at a time %lld ms\n", mode.name,
                    static_cast<long long>(dropped.took.count()), static_cast<long long>(refused.took.count()));
    }
}

TEST_F(PortScanLab, BlockWalkListsEveryOpenPortOfOneAddressBeforeTheNext)
{
    const struct {
        const char* name;
        const char* start;
        const char* end;
        const char* list;
        QList<QStringList> rows;
    } cases[] = {
        {"client link, a silent address last", lab::kHost1Address, "192.0.2.22", "42,389,2049,8080",
         portRows(lab::kHost1Address, {42, 8080}) + portRows(lab::kHost2Address, {42, 389, 2049})},
        {"far link behind both routers, a silent address first", "203.0.113.9", lab::kFarAddress, "8080,42,23",
         portRows(lab::kFarAddress, {8080, 42, 23})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = netScan(c.start, c.end, false, listOf(c.list));
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.rows, c.rows);
        expectFinishMessage(outcome, static_cast<int>(c.rows.size()));
    }
}

TEST_F(PortScanLab, StopKeepsTheRowsHandedOverTellsTheCountOnceAndStartWorksAgain)
{
    CNetPortScanView window;
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CNetPortScanView::kStartAddressId, QString::fromLatin1(lab::kFarAddress));
    driver.enterText(CNetPortScanView::kEndAddressId, QString::fromLatin1(lab::kFarAddress));
    // 42 is found at once but comes after the dropped 24, which waits out its 3 s.
    choose(window, true, listOf("23,24,42"), CNetPortScanView::kPortListId, CNetPortScanView::kFirstPortId,
           CNetPortScanView::kLastPortId);
    auto* list = WindowDriver(window).control<CReportList>(CNetPortScanView::kListId);
    ASSERT_TRUE(driver.click(CNetPortScanView::kStartId));
    ASSERT_TRUE(waitInEventLoop([&] { return list->rowCount() == 1; }, 5000));

    const auto pressed = Clock::now();
    ASSERT_TRUE(driver.click(CNetPortScanView::kStopId));
    // Stop does not wait for the unanswered connect.
    EXPECT_LT(Clock::now() - pressed, kSlowBound / 2);
    EXPECT_FALSE(window.run().isRunning());
    // Longer than the connect would have waited: nothing of the stopped run comes after.
    waitInEventLoop([] { return false; }, static_cast<int>((kSlowBound + 200ms).count()));
    EXPECT_EQ(list->allRows(), portRows(lab::kFarAddress, {23}));
    Outcome stopped;
    stopped.messages = dialogs.messages;
    expectFinishMessage(stopped, 1);

    // The next run starts from an empty list and counts its own ports only.
    choose(window, false, listOf("42,24,23"), CNetPortScanView::kPortListId, CNetPortScanView::kFirstPortId,
           CNetPortScanView::kLastPortId);
    const Outcome again = runToFinish(window, CNetPortScanView::kStartId, CNetPortScanView::kListId);
    ASSERT_TRUE(again.ended);
    EXPECT_EQ(again.rows, portRows(lab::kFarAddress, {42, 23}));
    expectFinishMessage(again, 2);
}

TEST_F(PortScanLab, DoubleClickOnAResultRowScansThatRowsHost)
{
    // Each tool runs against lab-far and gives the row whose host the port scan takes.
    const struct {
        const char* name;
        std::function<std::unique_ptr<CProbeToolWindow>()> run;
        int listId;
        int row;
        const char* host;
    } owners[] = {
        {"Ping",
         [] {
             auto window = std::make_unique<CPingView>();
             window->show();
             WindowDriver(*window).enterText(CPingView::kHostId, QString::fromLatin1(lab::kFarName));
             WindowDriver(*window).enterText(CPingView::kRepliesId, QStringLiteral("1"));
             WindowDriver(*window).click(CPingView::kStartId);
             return std::unique_ptr<CProbeToolWindow>(std::move(window));
         },
         CPingView::kListId, 0, lab::kFarName},
        {"Network Scan",
         [] {
             auto window = std::make_unique<CNetScanView>();
             window->show();
             const char* block[] = {"203", "0", "113", "10", "203", "0", "113", "10"};
             for (std::size_t i = 0; i < 8; ++i)
                 WindowDriver(*window).enterText(CNetScanView::kOctetIds[i], QString::fromLatin1(block[i]));
             WindowDriver(*window).click(CNetScanView::kStartId);
             return std::unique_ptr<CProbeToolWindow>(std::move(window));
         },
         CNetScanView::kListId, 0, lab::kFarAddress},
        {"Trace Route, the last hop",
         [] {
             auto window = std::make_unique<CTraceRouteView>();
             window->show();
             WindowDriver(*window).enterText(CTraceRouteView::kHostId, QString::fromLatin1(lab::kFarName));
             WindowDriver(*window).click(CTraceRouteView::kStartId);
             return std::unique_ptr<CProbeToolWindow>(std::move(window));
         },
         CTraceRouteView::kListId, 2, lab::kFarName},
    };
    for (const auto& owner : owners) {
        SCOPED_TRACE(owner.name);
        const std::unique_ptr<CProbeToolWindow> window = owner.run();
        ASSERT_TRUE(waitInEventLoop([&] { return !window->run().isRunning(); }, 20000));
        auto* list = WindowDriver(*window).control<CReportList>(owner.listId);
        ASSERT_GT(list->rowCount(), owner.row);

        QString hostLine;
        Outcome outcome;
        whenModalOpens<CHostPortScanView>([&](CHostPortScanView& scan) {
            hostLine = WindowDriver(scan).control<QLabel>(CHostPortScanView::kHostStaticId)->text();
            outcome = hostScan(scan, "23,24,42,2049,8080,8081");
        });
        ASSERT_TRUE(doubleClickRow(*list, owner.row));

        EXPECT_EQ(hostLine, QStringLiteral("Host:") + QString::fromLatin1(owner.host));
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.rows, portRows(QString::fromLatin1(owner.host), {23, 42, 2049, 8080}));
        expectFinishMessage(outcome, 4);
    }
}

TEST_F(PortScanLab, HostPortScanGoesOnToTheMibBrowserAndToTelnetOnAnOpenPort)
{
    CPingView ping;
    ping.show();
    WindowDriver(ping).enterText(CPingView::kHostId, QString::fromLatin1(lab::kFarName));
    WindowDriver(ping).enterText(CPingView::kRepliesId, QStringLiteral("1"));
    ASSERT_TRUE(WindowDriver(ping).click(CPingView::kStartId));
    ASSERT_TRUE(waitInEventLoop([&] { return !ping.run().isRunning(); }, 20000));

    Outcome scanned;
    QString mibHost;
    QString mibCommunity;
    QList<QStringList> mibRows;
    std::vector<RecordingUserDialogs::Message> mibMessages;
    QString telnetStatus;
    QString telnetHost;
    QString telnetPort;
    whenModalOpens<CHostPortScanView>([&](CHostPortScanView& scan) {
        scanned = hostScan(scan, "42,23");
        if (scanned.rows.size() != 2)
            return;

        dialogs.reset();
        whenModalOpens<CMibBrowserView>([&](CMibBrowserView& mib) {
            mibHost = WindowDriver(mib).control<QLineEdit>(CMibBrowserView::kHostId)->text();
            mibCommunity = WindowDriver(mib).control<QLineEdit>(CMibBrowserView::kCommunityId)->text();
            WindowDriver(mib).control<QLineEdit>(CMibBrowserView::kObjectIdId)->setText(QStringLiteral("1"));
            WindowDriver(mib).click(CMibBrowserView::kBrowseId);
            waitInEventLoop(
                [&] {
                    const MibBrowseJob* job = mib.job();
                    return job && !mib.run().isRunning() && mib.resultList()->rowCount() >= job->rowCount.load();
                },
                30000);
            mibRows = mib.resultList()->allRows();
            mibMessages = dialogs.messages;
        });
        WindowDriver(scan).click(CHostPortScanView::kMibBrowserId);

        whenModalOpens<CTelnetView>([&](CTelnetView& telnet) {
            telnetHost = telnet.presetHost();
            telnetPort = telnet.presetPort();
            auto* status = WindowDriver(telnet).control<QLabel>(CTelnetView::kStatusLineId);
            waitInEventLoop([&] { return status->text().endsWith(QStringLiteral(" connected")); }, 10000);
            telnetStatus = status->text();
        });
        ASSERT_TRUE(doubleClickRow(*WindowDriver(scan).control<CReportList>(CHostPortScanView::kListId), 1));
    });
    ASSERT_TRUE(doubleClickRow(*WindowDriver(ping).control<CReportList>(CPingView::kListId), 0));

    const QString far = QString::fromLatin1(lab::kFarName);
    ASSERT_TRUE(scanned.ended);
    ASSERT_EQ(scanned.rows, portRows(far, {42, 23}));

    // The browser starts at the scanned host and walks the agent's system group there.
    EXPECT_EQ(mibHost, far);
    EXPECT_EQ(mibCommunity, QStringLiteral("mirlon"));
    EXPECT_TRUE(mibMessages.empty());
    EXPECT_GE(mibRows.size(), 7);
    EXPECT_TRUE(mibRows.contains(QStringList{"system.sysLocation.0", QString::fromStdString(agentSetting("sysLocation"))}))
        << mibRows.size() << " rows";

    // The second row, port 23, opens a Telnet session with lab-far's telnetd.
    EXPECT_EQ(telnetHost, far);
    EXPECT_EQ(telnetPort, QStringLiteral("23"));
    EXPECT_EQ(telnetStatus, far + QStringLiteral(":23 connected"));
}

TEST_F(PortScanLab, SaveLoadSaveOfBothKindsGivesTheSameBytes)
{
    const QString host1 = QString::fromLatin1(lab::kHost1Address);
    const QString host2 = QString::fromLatin1(lab::kHost2Address);
    const QString far = QString::fromLatin1(lab::kFarAddress);
    const struct {
        const char* name;
        const char* fileName;
        const char* filter;
        std::function<Outcome(CPortScanWindow*&, std::unique_ptr<QWidget>&)> scan;
        QList<QStringList> rows;
        std::string bytes;
    } cases[] = {
        {"host port scan", "far.hps", "Host Port Scan Files (*.hps)|*.hps||",
         [this](CPortScanWindow*& window, std::unique_ptr<QWidget>& owned) {
             auto* scan = new CHostPortScanView;
             owned.reset(scan);
             window = scan;
             scan->setHost(QString::fromLatin1(lab::kFarAddress));
             scan->show();
             return hostScan(*scan, "8080,23,42,389,2049");
         },
         portRows(far, {8080, 23, 42, 389, 2049}),
         "203.0.113.10 8080 port up\n203.0.113.10 23 telnet\n203.0.113.10 42 name\n"
         "203.0.113.10 389 #ldap\n203.0.113.10 2049 #shilp\n"},
        {"network port scan", "link.nps", "Network Port Scan Files (*.nps)|*.nps||",
         [this](CPortScanWindow*& window, std::unique_ptr<QWidget>& owned) {
             auto* scan = new CNetPortScanView;
             owned.reset(scan);
             window = scan;
             scan->show();
             return netScan(*scan, lab::kHost1Address, lab::kHost2Address, false, listOf("8080,42,389"));
         },
         portRows(host1, {8080, 42}) + portRows(host2, {42, 389}),
         "192.0.2.20 8080 port up\n192.0.2.20 42 name\n192.0.2.21 42 name\n192.0.2.21 389 #ldap\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPortScanWindow* window = nullptr;
        std::unique_ptr<QWidget> owned;
        const Outcome outcome = c.scan(window, owned);
        ASSERT_TRUE(outcome.ended);
        ASSERT_EQ(outcome.rows, c.rows);

        TempFolder folder;
        const std::string first = folder.file(c.fileName);
        const std::string second = folder.file(std::string("again-") + c.fileName);
        dialogs.reset();
        dialogs.fileAnswers = {first, first, second};
        window->commandAction(CommandId::Save)->trigger();
        ASSERT_TRUE(waitUntilListSettled(*window->resultList()));
        window->resultList()->deleteAllRows();
        window->commandAction(CommandId::Load)->trigger();
        ASSERT_TRUE(waitUntilListSettled(*window->resultList()));
        EXPECT_EQ(window->resultList()->allRows(), c.rows);
        window->commandAction(CommandId::Save)->trigger();
        ASSERT_TRUE(waitUntilListSettled(*window->resultList()));

        EXPECT_EQ(fileBytes(first), c.bytes);
        EXPECT_EQ(fileBytes(second), fileBytes(first));
        ASSERT_EQ(dialogs.fileRequests.size(), 3u);
        for (const FileDialogRequest& request : dialogs.fileRequests)
            EXPECT_EQ(request.filter, c.filter);
        EXPECT_TRUE(dialogs.messages.empty());
    }
}
