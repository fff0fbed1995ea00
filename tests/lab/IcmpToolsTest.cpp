// Ping, Network Scan and Trace Route through their real windows (offscreen) and the real ICMP
// service, against the lab's hosts and routers.
#include "device/icmp/CNetScanView.h"
#include "tests/support/LabEchoListener.h"
#include "tests/support/TempFolder.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/icmp/IcmpPlatform.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/net/HostResolution.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/ResultListRoundTrip.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/lab/LabGuard.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The kernel's ICMP service, with the time each echo took.
class TimedIcmpPlatform final : public IcmpPlatform {
public:
    // Only a reference is kept, so the wrapped platform must outlive this object.
    explicit TimedIcmpPlatform(IcmpPlatform& real) : real_(real) {}
    bool openEcho(platform::IcmpFamily family) override { return real_.openEcho(family); }
    void closeEcho() override { real_.closeEcho(); }
    // Forwards the echo unchanged and appends its duration, so the entries in echoTimes follow the
    // order in which the echoes returned. The steady clock keeps a change of the system time out
    // of the measurement, and duration_cast cuts off the fraction: 499.9 ms is stored as 499.
    EchoAnswer echo(const EchoAttempt& attempt) override
    {
        const auto start = Clock::now();
        EchoAnswer answer = real_.echo(attempt);
        echoTimes.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
        return answer;
    }
    std::vector<std::uint8_t> hardwareAddress(const platform::IcmpAddress& target, std::uint32_t scopeId,
                                              std::chrono::milliseconds wait) override
    {
        return real_.hardwareAddress(target, scopeId, wait);
    }

    // No lock guards this vector, so a test should read it only after the run has ended. Index 0
    // is the first echo made through this wrapper, index 1 the second.
    std::vector<std::chrono::milliseconds> echoTimes;

private:
    IcmpPlatform& real_;
};

// Shared setup for the tests below. Each test builds its tool windows as locals in its body,
// drives them through WindowDriver and reads the list once the run is over. The replaceable
// platform and resolver are set to null before each test, so a substitute installed by one test
// can't carry over into the next.
class IcmpToolsLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        setIcmpPlatform(nullptr);
        setHostResolver(nullptr);
        dialogs.reset();
    }
    // The locals of the test body are already destroyed when this runs, including a
    // TimedIcmpPlatform that a test installed by address. Setting null here drops that address
    // before another test can use it.
    void TearDown() override
    {
        setIcmpPlatform(nullptr);
        dialogs.reset();
    }

    // Long enough for the slowest run here, the trace through both routers.
    static constexpr int kRunLimitMs = 20000;

    // Saves the window's list, loads it back through the same window, and gives what was loaded
    // with the blanks around each text gone (a padded round-trip time loads without them).
    QList<QStringList> saveAndLoad(CToolWindow& window, int listId, const char* fileName)
    {
        // The leading :: is needed: inside the class the plain name finds this member, which hides
        // the free function of the same name that takes the list and the dialogs.
        return ::saveAndLoad(window, *WindowDriver(window).control<CReportList>(listId), dialogs, fileName);
    }
    // Works on its own copy, so a caller can trim the rows for comparison and still hold them as
    // shown. Only the blanks at the ends of a text go; the number of rows and of cells stays the
    // same, and a cell of blanks becomes an empty text.
    static QList<QStringList> trimmed(QList<QStringList> rows)
    {
        for (QStringList& row : rows) {
            for (QString& text : row)
                text = text.trimmed();
        }
        return rows;
    }

    // As a member of the fixture it outlives every window a test body creates. Tests read its
    // messages after a run: an empty list means that no message was recorded.
    RecordingUserDialogs dialogs;
};

} // namespace

// A ping row has five columns: number, host, hardware address, round trip, and the byte count or
// "down". Column 3 changes from run to run, so it isn't compared with a fixed text here.
TEST_F(IcmpToolsLab, PingOnLinkHostGivesNumberedRowsWithItsHardwareAddress)
{
    CPingView window;
    window.show();
    WindowDriver(window).enterText(CPingView::kHostId, lab::kHost1Name);
    WindowDriver(window).enterText(CPingView::kRepliesId, "3");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));

    const QList<QStringList> shown = WindowDriver(window).rows(CPingView::kListId);
    // This has to be an ASSERT: it leaves the test on a wrong count, so the loop below never
    // indexes a row that doesn't exist.
    ASSERT_EQ(shown.size(), 3);
    for (int row = 0; row < 3; ++row) {
        // value() gives an empty text for a missing column, so a row that is too short shows up as
        // a failed comparison and not as an out-of-range access.
        EXPECT_EQ(shown[row].value(0), QString::number(row + 1));
        EXPECT_EQ(shown[row].value(1), QString::fromLatin1(lab::kHost1Name));
        EXPECT_EQ(shown[row].value(2), QStringLiteral("02:00:00:00:00:14"));
        EXPECT_EQ(shown[row].value(4), QStringLiteral("64"));
    }
    EXPECT_TRUE(dialogs.messages.empty());
    // The loaded rows come back without surrounding blanks, so the shown rows must be trimmed
    // before the two can be equal.
    EXPECT_EQ(saveAndLoad(window, CPingView::kListId, "ping.ics"), trimmed(shown));
}

TEST_F(IcmpToolsLab, PingOfAnAddressWithTextAfterABlankShowsTheAddressItProbed)
{
    CPingView window;
    window.show();
    WindowDriver(window).enterText(CPingView::kHostId, "127.0.0.1 x");
    WindowDriver(window).enterText(CPingView::kRepliesId, "2");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));
    const QList<QStringList> shown = WindowDriver(window).rows(CPingView::kListId);
    ASSERT_EQ(shown.size(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(shown[row].value(1), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(shown[row].value(2), QStringLiteral("---")) << "loopback has no hardware address";
        EXPECT_EQ(shown[row].value(4), QStringLiteral("64"));
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(saveAndLoad(window, CPingView::kListId, "blank.ics"), trimmed(shown));
}

TEST_F(IcmpToolsLab, PacketSize512PutsThatManyBytesOf0x45OnTheWire)
{
    lab::EchoListener listener("sdl-host1");
    // The listener must be open before the ping starts. Only one echo is sent, and a listener
    // opened later could miss it.
    ASSERT_TRUE(listener.open());
    CPingView window;
    window.show();
    WindowDriver(window).enterText(CPingView::kHostId, lab::kHost1Address);
    WindowDriver(window).enterText(CPingView::kRepliesId, "1");
    // The size is chosen by position, so the next check confirms that index 3 really is the 512
    // entry. Should the entries be reordered, the test stops there and doesn't go on to measure
    // another size.
    WindowDriver(window).control<QComboBox>(CPingView::kPacketSizeId)->setCurrentIndex(3);
    ASSERT_EQ(WindowDriver(window).control<QComboBox>(CPingView::kPacketSizeId)->currentText(), QStringLiteral(" 512k"));
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));

    // Takes the first request from the client's address, waiting up to two seconds; an empty
    // result means none was seen.
    const auto request = listener.firstEchoRequest(lab::kClientAddress, 2s);
    ASSERT_TRUE(request.has_value()) << "no echo request reached " << lab::kHost1Name;
    // Comparing with a whole vector checks the length and each byte at once: 511 bytes, or one
    // byte other than 0x45, would fail.
    EXPECT_EQ(request->data, std::vector<std::uint8_t>(512, 0x45));
    ASSERT_EQ(WindowDriver(window).rows(CPingView::kListId).size(), 1);
    EXPECT_EQ(WindowDriver(window).rows(CPingView::kListId)[0].value(4), QStringLiteral("512"));
}

// Two runs in one window: the first pings a host that answers and leaves a round-trip time in the
// list, the second pings a silent address. The second run must replace the row and show "---" for
// the round trip, not the time left from the first.
TEST_F(IcmpToolsLab, AddressNobodyHoldsIsDownAfterHalfASecondWithNoRoundTrip)
{
    // Declared before the window so that it is destroyed after it; the window's runs send their
    // echoes through this object.
    TimedIcmpPlatform timed(icmpPlatform());
    setIcmpPlatform(&timed);
    CPingView window;
    window.show();
    WindowDriver(window).enterText(CPingView::kHostId, lab::kHost1Address);
    WindowDriver(window).enterText(CPingView::kRepliesId, "1");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));
    ASSERT_EQ(WindowDriver(window).rows(CPingView::kListId).size(), 1);
    // Kept only for the failure message of the later comparison, since the second run replaces the
    // row it came from.
    const QString roundTrip = WindowDriver(window).rows(CPingView::kListId)[0].value(3);

    // Only the host is entered anew. The reply count is still "1", which is why the two runs
    // together make exactly two echoes.
    WindowDriver(window).enterText(CPingView::kHostId, "192.0.2.99");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));
    const QList<QStringList> shown = WindowDriver(window).rows(CPingView::kListId);
    ASSERT_EQ(shown.size(), 1);
    // The parentheses around the QStringList are required: without them the preprocessor would
    // take the commas inside the braces as separators between macro arguments.
    EXPECT_EQ(shown[0], (QStringList{"1", "192.0.2.99", "---", "---", "down"})) << "not the earlier " << roundTrip.toStdString();
    ASSERT_EQ(timed.echoTimes.size(), 2u);
    // Entry 1 is the silent address. The expected wait is 500 ms; the bounds allow 20 ms less for
    // timer rounding and up to 400 ms more for a busy machine. An echo that failed at once, or one
    // that waited a full second, falls outside them.
    EXPECT_GE(timed.echoTimes[1], 480ms);
    EXPECT_LT(timed.echoTimes[1], 900ms);
}

TEST_F(IcmpToolsLab, PingOfIPv6HostsAsTypedWithTheNeighbourTablesHardwareAddress)
{
    // The host is a std::string because the bracketed case is put together at run time; the other
    // fields point to literals.
    struct Case {
        std::string host;
        const char* hardwareAddress;
        const char* bytes;
        const char* why;
    };
    // The link-local case matches the first host's hardware address 02:00:00:00:00:14: the 0x02
    // bit of the first byte is flipped, giving 00, and ff:fe goes in the middle, giving
    // 00:00:00:ff:fe:00:00:14, which is written ::ff:fe00:14 after fe80. The zone %eth0 is needed
    // because a link-local address alone doesn't say which interface to use.
    const Case cases[] = {
        {lab::kHost1Address6, "02:00:00:00:00:14", "64", "an on-link host by its address"},
        {std::string("[") + lab::kHost2Address6 + "]", "02:00:00:00:00:15", "64", "bracketed"},
        {"fe80::ff:fe00:14%eth0", "02:00:00:00:00:14", "64", "link-local with its zone"},
        {lab::kFarName6, "---", "64", "a name with only an IPv6 address, behind both routers"},
        {"2001:db8:1::99", "---", "down", "an address nobody holds"},
    };
    for (const Case& c : cases) {
        CPingView window;
        window.show();
        WindowDriver(window).enterText(CPingView::kHostId, QString::fromStdString(c.host));
        WindowDriver(window).enterText(CPingView::kRepliesId, "2");
        ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs)) << c.host;
        const QList<QStringList> shown = WindowDriver(window).rows(CPingView::kListId);
        // The address nobody holds must give two rows as well: an echo without an answer still
        // counts as one of the requested replies.
        ASSERT_EQ(shown.size(), 2) << c.host << ": " << c.why;
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(shown[row].value(0), QString::number(row + 1)) << c.host;
            // Brackets and zone stay in the host column, so this compares with the typed text and
            // not with the bare address.
            EXPECT_EQ(shown[row].value(1), QString::fromStdString(c.host)) << "the host as typed";
            EXPECT_EQ(shown[row].value(2), QString::fromLatin1(c.hardwareAddress)) << c.host << ": " << c.why;
            EXPECT_EQ(shown[row].value(4), QString::fromLatin1(c.bytes)) << c.host << ": " << c.why;
        }
        EXPECT_TRUE(dialogs.messages.empty()) << c.host;
        EXPECT_EQ(saveAndLoad(window, CPingView::kListId, "ping6.ics"), trimmed(shown)) << c.host;
    }
}

// The host answers, yet its hardware address is "---": it sits behind routers, and the client's
// neighbour table holds only addresses on its own link.
TEST_F(IcmpToolsLab, FarHostHasNoHardwareAddress)
{
    CPingView window;
    window.show();
    WindowDriver(window).enterText(CPingView::kHostId, lab::kFarName);
    WindowDriver(window).enterText(CPingView::kRepliesId, "1");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));
    const QList<QStringList> shown = WindowDriver(window).rows(CPingView::kListId);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].value(2), QStringLiteral("---"));
    EXPECT_EQ(shown[0].value(4), QStringLiteral("64"));
}

TEST_F(IcmpToolsLab, UnresolvableNameIsReportedAndStartWorksAgain)
{
    CPingView window;
    window.show();
    WindowDriver(window).enterText(CPingView::kHostId, "lab-nowhere");
    WindowDriver(window).enterText(CPingView::kRepliesId, "2");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));
    EXPECT_TRUE(WindowDriver(window).rows(CPingView::kListId).isEmpty());
    // Two replies were requested but one message is expected: the failed lookup ends the run and
    // isn't reported once per reply.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Invalid Host or IP Entered");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:");

    // The second run uses the same window and Start button, so it also shows that the failed run
    // left both usable. The reply count "2" from before still applies, hence the two rows.
    WindowDriver(window).enterText(CPingView::kHostId, lab::kHost2Name);
    ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId, kRunLimitMs));
    EXPECT_EQ(WindowDriver(window).rows(CPingView::kListId).size(), 2);
}

TEST_F(IcmpToolsLab, SweepMixesLiveAndSilentAddresses)
{
    CNetScanView window;
    window.show();
    WindowDriver(window).enterOctets(CNetScanView::kOctetIds, {"192", "0", "2", "20", "192", "0", "2", "22"});
    ASSERT_TRUE(WindowDriver(window).runToEnd(CNetScanView::kStartId, kRunLimitMs));

    const QList<QStringList> shown = WindowDriver(window).rows(CNetScanView::kListId);
    ASSERT_EQ(shown.size(), 3);
    // mid(0, 3) takes number, address and hardware address and leaves out the round trip, which
    // varies. The silent address further down has no varying cell, so its whole row is compared.
    EXPECT_EQ(shown[0].mid(0, 3), (QStringList{"1", "192.0.2.20", "02:00:00:00:00:14"}));
    EXPECT_EQ(shown[0].value(4), QStringLiteral("64"));
    EXPECT_EQ(shown[1].mid(0, 3), (QStringList{"2", "192.0.2.21", "02:00:00:00:00:15"}));
    EXPECT_EQ(shown[1].value(4), QStringLiteral("64"));
    EXPECT_EQ(shown[2], (QStringList{"3", "192.0.2.22", "---", "---", "down"}));
    // Unlike the ping tests, this compares with the rows untrimmed, so it holds only while the
    // scan's cells carry no blanks around their texts.
    EXPECT_EQ(saveAndLoad(window, CNetScanView::kListId, "scan.nts"), shown);
}

TEST_F(IcmpToolsLab, SweepSpanningTwoThirdOctets)
{
    // The second third octet lies outside the lab's networks: the client drops what would go
    // there before it is sent, so those addresses stay silent and nothing leaves the lab.
    const lab::LabFirewallRule guard(
        "", "output", "ip daddr != { 127.0.0.0/8, 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24 } drop", "sondel_lab_guard");
    // Without the rule the sweep must not start, so a failure to add it ends the test before any
    // echo is sent.
    ASSERT_TRUE(guard.added());
    CNetScanView window;
    window.show();
    WindowDriver(window).enterOctets(CNetScanView::kOctetIds, {"198", "51", "100", "1", "198", "51", "101", "2"});
    ASSERT_TRUE(WindowDriver(window).runToEnd(CNetScanView::kStartId, kRunLimitMs));

    const QList<QStringList> shown = WindowDriver(window).rows(CNetScanView::kListId);
    ASSERT_EQ(shown.size(), 4);
    const char* hosts[] = {"198.51.100.1", "198.51.100.2", "198.51.101.1", "198.51.101.2"};
    const char* bytes[] = {"64", "64", "down", "down"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(shown[row].value(0), QString::number(row + 1));
        EXPECT_EQ(shown[row].value(1), QString::fromLatin1(hosts[row]));
        EXPECT_EQ(shown[row].value(2), QStringLiteral("---")) << "behind the gateway";
        EXPECT_EQ(shown[row].value(4), QString::fromLatin1(bytes[row]));
    }
}

TEST_F(IcmpToolsLab, OctetAbove255EndsTheSweepAndKeepsTheRowsBefore)
{
    CNetScanView window;
    window.show();
    // The fourth octet runs from 254 to 256. 254 and 255 are valid and get their rows; 256 ends
    // the sweep with one message. Whether the two addresses answer doesn't matter here, so only
    // the host column is checked.
    WindowDriver(window).enterOctets(CNetScanView::kOctetIds, {"203", "0", "113", "254", "203", "0", "113", "256"});
    ASSERT_TRUE(WindowDriver(window).runToEnd(CNetScanView::kStartId, kRunLimitMs));

    const QList<QStringList> shown = WindowDriver(window).rows(CNetScanView::kListId);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].value(1), QStringLiteral("203.0.113.254"));
    EXPECT_EQ(shown[1].value(1), QStringLiteral("203.0.113.255"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Invalid Host or IP Entered");
    EXPECT_EQ(dialogs.messages[0].caption, "Ping Status:");
}

// A trace row has three columns: hop number, round trip or "*" when no answer came, and "name
// [address]". The client reaches the far host through two routers, so hops 1 and 2 are the routers
// and hop 3 is the host itself.
TEST_F(IcmpToolsLab, TraceThroughBothRoutersEndsAtTheFarHost)
{
    CTraceRouteView window;
    window.show();
    WindowDriver(window).enterText(CTraceRouteView::kHostId, lab::kFarName);
    ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId, kRunLimitMs));

    const QList<QStringList> shown = WindowDriver(window).rows(CTraceRouteView::kListId);
    ASSERT_EQ(shown.size(), 3);
    const QStringList hosts = {"lab-gw [192.0.2.1]", "lab-r2 [198.51.100.2]", "lab-far [203.0.113.10]"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(shown[row].value(0), QString::number(row + 1));
        EXPECT_NE(shown[row].value(1), QStringLiteral("*"));
        EXPECT_EQ(shown[row].value(2), hosts[row]);
    }
    EXPECT_EQ(window.run().control()->finished.load(), 1);
    EXPECT_EQ(saveAndLoad(window, CTraceRouteView::kListId, "trace.tcr"), trimmed(shown));
}

TEST_F(IcmpToolsLab, TraceWithMaxHopsOneGivesOneRow)
{
    CTraceRouteView window;
    window.show();
    WindowDriver(window).enterText(CTraceRouteView::kHostId, lab::kFarAddress);
    // The target is three hops away, so a limit of one ends the trace at the gateway, and the only
    // row names a router and not the target.
    WindowDriver(window).enterText(CTraceRouteView::kMaxHopsId, "1");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId, kRunLimitMs));
    const QList<QStringList> shown = WindowDriver(window).rows(CTraceRouteView::kListId);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].value(2), QStringLiteral("lab-gw [192.0.2.1]"));
}

TEST_F(IcmpToolsLab, RouterThatKeepsQuietShowsUnreachableAndLaterHopsStillAppear)
{
    // The rule sits on the gateway's output path, so it drops only the time-exceeded messages the
    // gateway makes itself. Packets it forwards don't pass that path: the probes still go on, and
    // the second router's own time-exceeded messages still come back.
    const lab::LabFirewallRule quiet("sdl-gw", "output", "icmp type time-exceeded drop", "sondel_quiet_router");
    ASSERT_TRUE(quiet.added());
    CTraceRouteView window;
    window.show();
    WindowDriver(window).enterText(CTraceRouteView::kHostId, lab::kFarName);
    ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId, kRunLimitMs));

    const QList<QStringList> shown = WindowDriver(window).rows(CTraceRouteView::kListId);
    ASSERT_EQ(shown.size(), 3);
    // The silent hop keeps its row and its number, so the hops after it stay at 2 and 3.
    EXPECT_EQ(shown[0], (QStringList{"1", "*", "Host Unreachable"}));
    EXPECT_EQ(shown[1].value(2), QStringLiteral("lab-r2 [198.51.100.2]"));
    EXPECT_EQ(shown[2].value(2), QStringLiteral("lab-far [203.0.113.10]"));
    EXPECT_EQ(saveAndLoad(window, CTraceRouteView::kListId, "quiet.tcr"), trimmed(shown));
}

TEST_F(IcmpToolsLab, IPv6TraceThroughBothRoutersShowsEachHopsNameAndShortAddress)
{
    const QStringList hosts = {"lab-gw-v6 [2001:db8:1::1]", "lab-r2-v6 [2001:db8:2::2]", "lab-far-v6 [2001:db8:3::10]"};
    // The second entry is the far host's address written out in full. Both spellings must end in
    // the same rows, with the address in its short form 2001:db8:3::10 and with the host's name
    // found from the address alone.
    for (const char* host : {lab::kFarName6, "2001:0DB8:0003:0000:0000:0000:0000:0010"}) {
        CTraceRouteView window;
        window.show();
        WindowDriver(window).enterText(CTraceRouteView::kHostId, host);
        ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId, kRunLimitMs)) << host;

        const QList<QStringList> shown = WindowDriver(window).rows(CTraceRouteView::kListId);
        ASSERT_EQ(shown.size(), 3) << host;
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(shown[row].value(0), QString::number(row + 1)) << host;
            EXPECT_NE(shown[row].value(1), QStringLiteral("*")) << host;
            EXPECT_EQ(shown[row].value(2), hosts[row]) << host;
        }
        EXPECT_EQ(window.run().control()->finished.load(), 1) << host;
        EXPECT_TRUE(dialogs.messages.empty()) << host;
        EXPECT_EQ(saveAndLoad(window, CTraceRouteView::kListId, "trace6.tcr"), trimmed(shown)) << host;
    }
}

// Every hop of a trace prepares its target, several hops are in flight together, and an IPv6-only
// name costs an A lookup and then an AAAA lookup each time: many lookups of one name at once,
// which once crashed the program in about one run of three.
TEST_F(IcmpToolsLab, TraceToAnIPv6OnlyNameTwentyTimesInARowGivesItsRowsEveryTime)
{
    const QStringList hosts = {"lab-gw-v6 [2001:db8:1::1]", "lab-r2-v6 [2001:db8:2::2]", "lab-far-v6 [2001:db8:3::10]"};
    for (int attempt = 1; attempt <= 20; ++attempt) {
        // A new window for each attempt, so the loop repeats building the window, running the
        // trace and destroying the window, and no rows from an earlier attempt can satisfy the
        // checks.
        CTraceRouteView window;
        window.show();
        WindowDriver(window).enterText(CTraceRouteView::kHostId, lab::kFarName6);
        ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId, kRunLimitMs)) << "run " << attempt;
        const QList<QStringList> shown = WindowDriver(window).rows(CTraceRouteView::kListId);
        ASSERT_EQ(shown.size(), 3) << "run " << attempt;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(shown[row].value(2), hosts[row]) << "run " << attempt;
        EXPECT_TRUE(dialogs.messages.empty()) << "run " << attempt;
    }
}

// Tools whose workers look up names at the same time: two traces and a ping of the IPv6-only name
// (each echo of a ping resolves its host again) beside a sweep of the client link.
TEST_F(IcmpToolsLab, ToolsResolvingTheSameNamesTogetherEachGiveTheirRows)
{
    CTraceRouteView firstTrace;
    CTraceRouteView secondTrace;
    CPingView ping;
    CNetScanView sweep;
    // The list type is spelled out because the pointers are of three different classes; a plain
    // braced list of them has no common type for the loop to deduce.
    for (QWidget* window : std::initializer_list<QWidget*>{&firstTrace, &secondTrace, &ping, &sweep})
        window->show();
    WindowDriver(firstTrace).enterText(CTraceRouteView::kHostId, lab::kFarName6);
    WindowDriver(secondTrace).enterText(CTraceRouteView::kHostId, lab::kFarName6);
    WindowDriver(ping).enterText(CPingView::kHostId, lab::kFarName6);
    // Twenty replies mean twenty lookups of the name, spread over the time the traces and the
    // sweep are running.
    WindowDriver(ping).enterText(CPingView::kRepliesId, "20");
    WindowDriver(sweep).enterOctets(CNetScanView::kOctetIds, {"192", "0", "2", "1", "192", "0", "2", "30"});

    // The first three tools are only started here; runToEnd comes last, on the sweep. Using it on
    // an earlier tool would wait for that tool to finish and the runs would no longer overlap.
    ASSERT_TRUE(WindowDriver(firstTrace).click(CTraceRouteView::kStartId));
    ASSERT_TRUE(WindowDriver(secondTrace).click(CTraceRouteView::kStartId));
    ASSERT_TRUE(WindowDriver(ping).click(CPingView::kStartId));
    ASSERT_TRUE(WindowDriver(sweep).runToEnd(CNetScanView::kStartId, kRunLimitMs));
    // The sweep has ended, but the other three may still be running. They are awaited in the event
    // loop so that their windows go on handling events meanwhile.
    ASSERT_TRUE(waitInEventLoop(
        [&] { return !firstTrace.run().isRunning() && !secondTrace.run().isRunning() && !ping.run().isRunning(); },
        kRunLimitMs));
    // A run can be over while events for its window are still queued. Handle those first, then let
    // each list settle, or the rows read below could be incomplete. The sweep needs no such step,
    // as runToEnd has already seen it through.
    QCoreApplication::processEvents();
    for (CToolWindow* window : std::initializer_list<CToolWindow*>{&firstTrace, &secondTrace, &ping}) {
        for (const CReportList* list : window->findChildren<CReportList*>())
            EXPECT_TRUE(waitUntilListSettled(*list));
    }

    for (CTraceRouteView* trace : {&firstTrace, &secondTrace}) {
        const QList<QStringList> shown = WindowDriver(*trace).rows(CTraceRouteView::kListId);
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[2].value(2), QStringLiteral("lab-far-v6 [2001:db8:3::10]"));
    }
    const QList<QStringList> pinged = WindowDriver(ping).rows(CPingView::kListId);
    ASSERT_EQ(pinged.size(), 20);
    // Each of the twenty echoes must have been answered; a single "down" row fails, and the
    // message prints that row.
    for (const QStringList& row : pinged)
        EXPECT_EQ(row.value(4), QStringLiteral("64")) << row.join(' ').toStdString();
    const QList<QStringList> swept = WindowDriver(sweep).rows(CNetScanView::kListId);
    // The last octet runs from 1 to 30, which gives thirty rows. Only the first address is checked
    // for an answer, since not every address on the link is held by a host.
    ASSERT_EQ(swept.size(), 30);
    EXPECT_EQ(swept[0].value(1), QStringLiteral("192.0.2.1"));
    EXPECT_EQ(swept[0].value(4), QStringLiteral("64"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(IcmpToolsLab, IPv6TraceShowsASilentRouterAndASilentDestinationAsUnreachable)
{
    // The same quiet gateway as in the IPv4 test, this time with an IPv6 rule: only its own
    // time-exceeded messages are dropped, so hop 2 still appears.
    const lab::LabFirewallRule quiet("sdl-gw", "output", "icmpv6 type time-exceeded drop", "sondel_quiet_router6",
                                     "ip6");
    ASSERT_TRUE(quiet.added());
    CTraceRouteView window;
    window.show();
    // Nobody holds this address on the far link.
    WindowDriver(window).enterText(CTraceRouteView::kHostId, "2001:db8:3::77");
    // The target never answers, so reaching it can't end the trace; the hop limit does. The
    // destination would answer at hop 3, and a limit of 4 shows that the trace goes on past that
    // silent hop and gives each one its own row.
    WindowDriver(window).enterText(CTraceRouteView::kMaxHopsId, "4");
    ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId, kRunLimitMs));

    const QList<QStringList> shown = WindowDriver(window).rows(CTraceRouteView::kListId);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], (QStringList{"1", "*", "Host Unreachable"}));
    EXPECT_EQ(shown[1].value(2), QStringLiteral("lab-r2-v6 [2001:db8:2::2]"));
    EXPECT_EQ(shown[2], (QStringList{"3", "*", "Host Unreachable"}));
    EXPECT_EQ(shown[3], (QStringList{"4", "*", "Host Unreachable"}));
}
