// The MIB browser against a real agent: net-snmp's snmpd on the far lab host (tests/lab/peers.d/
// snmpd.sh), every answer compared with what net-snmp's own snmpget and snmpwalk report.
#include "device/info/CMibBrowserView.h"
#include "tests/support/TempFolder.h"
#include "device/info/MibOidNames.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/LabCommand.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/ResultListRoundTrip.h"
#include "tests/support/MibBrowserDriver.h"
#include "tests/support/NetSnmpClient.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Row = MibBrowserDriver::Row;
using Rows = MibBrowserDriver::Rows;

// substr cuts the length to what the text has, so a text shorter than the prefix compares unequal
// and does not throw. An empty prefix matches everything.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

using netsnmp::AgentObject;

// What net-snmp's client reports: `tool` is snmpget or snmpwalk, `objectId` a full Object ID.
std::vector<AgentObject> askNetSnmp(const char* tool, const char* community, const char* objectId,
                                    const char* host = lab::kFarAddress)
{
    // The host is passed on as net-snmp's own agent address, so callers may add a port or a
    // transport, as in "udp6:[...]".
    return netsnmp::ask(tool, std::string("-v1 -c ") + community, objectId, host);
}

// A line "KEY value" of the agent's configuration.
std::string agentSetting(const std::string& key)
{
    const char* runDir = std::getenv("SONDEL_LAB_RUN_DIR");
    std::ifstream in(std::string(runDir ? runDir : "/run/sdl-lab") + "/snmpd.conf");
    std::string line;
    while (std::getline(in, line)) {
        // The space after the key keeps a longer key with the same beginning from matching. The
        // first matching line wins, and its value is the whole rest of the line.
        if (startsWith(line, key + " "))
            return line.substr(key.size() + 1);
    }
    // A missing file and a missing key both give an empty string.
    return std::string();
}

using netsnmp::named;

// Each test gets a new fixture, so a host, port or message left by one test does not reach the
// next. The tests follow one pattern: browse() starts a request, waitForEnd() waits for it, and
// only then are rows() compared with what net-snmp reports.
class MibBrowserLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The guard stands in SetUp, and GoogleTest does not run the test body after a skip or a
        // fatal failure there.
        SONDEL_REQUIRE_LAB();
        // Another test may have put other stand-ins in their place.
        if (askNetSnmp("snmpget", "mirlon", "1.3.6.1.2.1.1.1.0").empty())
            FAIL() << "no SNMP agent answers on the far lab host (is snmpd installed? see /run/sdl-lab/snmpd.log)";
        window.show();
        // Every test starts aimed at the far host; those that need another one overwrite this
        // field before they browse.
        field(CMibBrowserView::kHostId)->setText(QString::fromLatin1(lab::kFarAddress));
    }

    QLineEdit* field(int id) { return driver_.field(id); }
    void browse(const char* objectId, const char* community = "mirlon") { driver_.browse(objectId, community); }
    // The result is false when the time runs out, so tests assert it before they read rows. Walks
    // with many rows or slow answers pass a longer limit than the default 30 s.
    bool waitForEnd(int ms = 30000) { return driver_.waitForEnd(ms); }
    Rows rows() const { return driver_.rows(); }

    // Tests read this list to see whether an error box came up. Loops over several cases clear it
    // first, or a message from one case would count in the next.
    std::vector<RecordingUserDialogs::Message>& messages() { return dialogs.messages; }

    // The order of these members matters: the dialogs exist before the window is built and outlive
    // it, and the driver, which is given the window, is built last and destroyed first.
    RecordingUserDialogs dialogs;
    CMibBrowserView window;
    MibBrowserDriver driver_{window};
};

} // namespace

TEST_F(MibBrowserLab, SingleFetchOfSysDescrIsTheAgentsSysDescr)
{
    // Object IDs are typed without the leading 1.3.6.1.2.1, so "1.1.0" asks for 1.3.6.1.2.1.1.1.0,
    // the object given to snmpget below.
    browse("1.1.0");
    ASSERT_TRUE(waitForEnd());
    const auto sysDescr = askNetSnmp("snmpget", "mirlon", "1.3.6.1.2.1.1.1.0");
    // The count is asserted first because front() on an empty list is undefined.
    ASSERT_EQ(sysDescr.size(), 1u);
    EXPECT_EQ(rows(), (Rows{{"system.sysDescr.0", sysDescr.front().value}}));
    EXPECT_TRUE(messages().empty());
}

TEST_F(MibBrowserLab, WalkOfTheSystemGroupShowsWhatSnmpwalkShows)
{
    browse("1");
    ASSERT_TRUE(waitForEnd());
    const Rows expected = named(askNetSnmp("snmpwalk", "mirlon", "1.3.6.1.2.1.1"));
    const Rows shown = rows();
    // Equal sizes are asserted before the loop, which uses one index for both lists.
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, expected[i].first);
        // sysUpTime counts hundredths of a second, so the tolerance of 1000 allows ten seconds
        // between the two walks.
        if (shown[i].first == "system.sysUpTime.0") // it went on counting between the two walks
            EXPECT_NEAR(std::stod(shown[i].second), std::stod(expected[i].second), 1000.0);
        else
            EXPECT_EQ(shown[i].second, expected[i].second) << shown[i].first;
    }
    const auto value = [&](const std::string& name) {
        for (const Row& row : shown) {
            if (row.first == name)
                return row.second;
        }
        // This text differs from the empty string that agentSetting() gives for a missing key, so
        // a missing row and a missing setting cannot pass as equal.
        return std::string("(no row)");
    };
    // The values are also compared with the agent's configuration, a source that does not depend
    // on snmpwalk.
    EXPECT_EQ(value("system.sysLocation.0"), agentSetting("sysLocation"));
    EXPECT_EQ(value("system.sysContact.0"), agentSetting("sysContact"));
    EXPECT_TRUE(messages().empty());
}

TEST_F(MibBrowserLab, WalkOfAnIPv6AgentShowsWhatSnmpwalkShowsOverIPv6)
{
    const Rows expected = named(askNetSnmp("snmpwalk", "mirlon", "1.3.6.1.2.1.1.5", "udp6:[2001:db8:3::10]"));
    ASSERT_EQ(expected.size(), 1u) << "no answer from snmpd over IPv6";
    // One agent is reached by three spellings of its host: the bare address, a name with only an
    // IPv6 address, and the address in brackets.
    for (const char* host : {lab::kFarAddress6, lab::kFarName6, "[2001:db8:3::10]"}) {
        SCOPED_TRACE(host);
        messages().clear();
        field(CMibBrowserView::kHostId)->setText(QString::fromLatin1(host));
        browse("1.5"); // sysName, which does not change between the two walks
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(rows(), expected);
        EXPECT_TRUE(messages().empty());
    }
}

TEST_F(MibBrowserLab, EmptyObjectIdWalksMibIIToItsEndAndStopsByItself)
{
    browse("");
    ASSERT_TRUE(waitForEnd(120000));
    EXPECT_TRUE(messages().empty());
    // The job has to be still there after the walk has ended, because its finished flag is read
    // next.
    ASSERT_NE(window.job(), nullptr);
    EXPECT_EQ(window.job()->finished.load(), 1);

    // The running programs and the installed packages of the host resources MIB come and go
    // between two walks; every other row stays where it is.
    const auto steady = [](const std::string& name) {
        // The prefixes are relative to 1.3.6.1.2.1, and the dot at their end keeps a subtree such
        // as 25.40 from being taken for 25.4.
        return !startsWith(name, "25.4.") && !startsWith(name, "25.5.") && !startsWith(name, "25.6.");
    };
    std::vector<std::string> expected;
    for (const AgentObject& object : askNetSnmp("snmpwalk", "mirlon", "1.3.6.1.2.1")) {
        // The filter works on the numeric Object ID, so it runs before nameMibRow() turns the ID
        // into the text the list shows.
        if (steady(object.objectId))
            expected.push_back(nameMibRow(object.objectId));
    }
    std::vector<std::string> shown;
    for (const Row& row : rows()) {
        const bool hostResources = startsWith(row.first, "25.");
        if (!hostResources || steady(row.first))
            shown.push_back(row.first);
    }
    // Without a lower bound, two walks that both came back nearly empty would pass as equal.
    ASSERT_GT(expected.size(), 100u);
    // The sizes are only expected to be equal, so the loop still runs over the shorter length and
    // names the first row that differs. It stops there, since one missing row shifts all the later
    // ones.
    EXPECT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < std::min(shown.size(), expected.size()); ++i)
        ASSERT_EQ(shown[i], expected[i]) << "row " << i;
}

TEST_F(MibBrowserLab, CharacterPrefixTakesAnswersUnder1Point10And1Point11)
{
    // Compared as characters, "1.1" is also the beginning of "1.10.0" and "1.11.2", so this walk
    // goes on past the objects below 1.1 and takes those two as well.
    browse("1.1", "siblings");
    ASSERT_TRUE(waitForEnd());
    const Rows expected = named(askNetSnmp("snmpwalk", "siblings", "1.3.6.1.2.1.1"));
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(expected[1], (Row{"system.10.0", "ten"}));
    EXPECT_EQ(expected[2], (Row{"system.11.2", "11"}));
    EXPECT_EQ(rows(), expected);
}

TEST_F(MibBrowserLab, NoAgentOrAWrongCommunityIsServiceNotAvailableAfterEveryTry)
{
    struct Case {
        const char* name;
        const char* host;
        const char* community;
    };
    const Case cases[] = {
        {"no agent at the address", lab::kHost1Address, "mirlon"},
        {"wrong community", lab::kFarAddress, "not-mirlon"},
    };
    for (const Case& c : cases) {
        messages().clear();
        field(CMibBrowserView::kHostId)->setText(QString::fromLatin1(c.host));
        // The clock starts before the request, so the measured time includes the first try.
        const auto started = Clock::now();
        browse("1", c.community);
        // The limit of 10 s leaves room for the six tries of one second and still ends the test
        // when no box appears.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages().empty(); }, 10000)) << c.name;
        // Six tries make about 6000 ms; the bound below leaves 100 ms for timers that fire a
        // little early.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        // Six tries of a second each, as snmpwalk gives an agent.
        EXPECT_GE(waited, 5900ms) << c.name;
        std::printf("%s: error box after %lld ms\n", c.name, static_cast<long long>(waited.count()));
        EXPECT_EQ(messages().front().text, "Service not availible") << c.name;
        EXPECT_EQ(messages().front().caption, "PortScan Status:") << c.name;
        // The error box can appear before the job has ended, so the rows are counted only after
        // this wait.
        ASSERT_TRUE(waitForEnd()) << c.name;
        EXPECT_EQ(window.resultList()->rowCount(), 0) << c.name;
    }
}

TEST_F(MibBrowserLab, SaveLoadSaveOfAWalkGivesTheSameBytes)
{
    browse("1");
    ASSERT_TRUE(waitForEnd());
    // The rows are kept from before the save, because loading the file fills the same list again.
    const Rows walked = rows();
    ASSERT_GT(walked.size(), 5u);

    const SavedTwice saved = saveLoadSave(window, *window.resultList(), dialogs, "walk.mbs");
    ASSERT_FALSE(saved.loadedRows.isEmpty());
    EXPECT_EQ(rows(), walked);
    // Two empty files would also be equal, so the first one must have content before the
    // comparison means anything.
    EXPECT_FALSE(saved.first.empty());
    EXPECT_EQ(saved.second, saved.first);
}

// The far host's agent behind links that add 80 ms and 500 ms (its ports 1161 and 1162,
// tests/lab/peers.d/snmpd.sh),
// and snmpsim on lab-host2 (tests/lab/peers.d/snmpsim.sh), directly and answering in 500 ms:
// each walk shows what snmpwalk -v1, waiting as long, shows of the same agent.
TEST_F(MibBrowserLab, WalksOverSlowLinksAndFromSlowAgentsShowWhatSnmpwalkShows)
{
    struct Case {
        const char* name;
        const char* host;
        std::uint16_t port;
        const char* community;
        const char* objectId;     // as typed
        const char* fullObjectId; // as snmpwalk is given it
    };
    const Case cases[] = {
        {"snmpd behind 80 ms", lab::kFarAddress, 1161, "mirlon", "1", "1.3.6.1.2.1.1"},
        {"snmpd behind 500 ms", lab::kFarAddress, 1162, "siblings", "1", "1.3.6.1.2.1.1"},
        {"snmpsim", lab::kHost2Address, 161, "mirlon", "", "1.3.6.1.2.1"},
        {"snmpsim answering in 500 ms", lab::kHost2Address, 161, "slow", "1", "1.3.6.1.2.1.1"},
    };
    for (const Case& c : cases) {
        messages().clear();
        field(CMibBrowserView::kHostId)->setText(QString::fromLatin1(c.host));
        // The port stays set on the window, which all cases share, so every case sets its own,
        // even the usual 161.
        window.setAgentPortForTests(c.port);
        const auto started = Clock::now();
        browse(c.objectId, c.community);
        // An SNMPv1 walk sends each request only after the answer to the one before, so a delay of
        // 500 ms adds at least half a second per step.
        ASSERT_TRUE(waitForEnd(120000)) << c.name;
        const auto walked = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        // net-snmp takes the port after a colon behind the host. The string is kept in a variable
        // so that the pointer passed below stays valid during the call.
        const std::string agent = std::string(c.host) + ":" + std::to_string(c.port);
        const Rows expected = named(askNetSnmp("snmpwalk", c.community, c.fullObjectId, agent.c_str()));
        const Rows shown = rows();
        std::printf("%s: %zu rows in %lld ms\n", c.name, shown.size(), static_cast<long long>(walked.count()));
        EXPECT_TRUE(messages().empty()) << c.name << ": " << (messages().empty() ? "" : messages().front().text);
        // An agent that does not answer snmpwalk would give an empty list, and an equally empty
        // window would then pass.
        ASSERT_GE(expected.size(), 3u) << c.name << ": the agent answers snmpwalk";
        ASSERT_EQ(shown.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].first, expected[i].first) << c.name;
            // The tolerance of 6000 is one minute, wider than in the plain walk, because snmpwalk
            // starts only after the window's slow walk has ended.
            if (shown[i].first == "system.sysUpTime.0") // it went on counting between the two walks
                EXPECT_NEAR(std::stod(shown[i].second), std::stod(expected[i].second), 6000.0) << c.name;
            else
                EXPECT_EQ(shown[i].second, expected[i].second) << c.name << ": " << shown[i].first;
        }
    }
}
