// The MIB browser against an agent of the test's own on 127.0.0.1: what it asks, what it shows,
// how runs end and how Stop answers.
#include "device/info/CMibBrowserView.h"
#include "tests/support/TempFolder.h"
#include "device/info/SnmpMessage.h"
#include "device/app/CMainFrame.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/net/HostResolution.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/ResultListRoundTrip.h"
#include "tests/support/MibBrowserDriver.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/MibFakeAgent.h"
#include "tests/support/SnmpTestBytes.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

using namespace std::chrono_literals;
using snmp_test::hex;
using Clock = std::chrono::steady_clock;

namespace {

using Row = MibBrowserDriver::Row;
using Rows = MibBrowserDriver::Rows;

// Builds a full Object ID from the part below MIB-II, as a copy of the prefix with the arcs added:
// mib2({1, 1, 0}) is 1.3.6.1.2.1.1.1.0.
snmp::ObjectId mib2(std::initializer_list<std::uint32_t> below)
{
    snmp::ObjectId all = snmp::kMib2Prefix;
    all.insert(all.end(), below);
    return all;
}

// What a request asked: its PDU tag, request-id and Object ID.
struct Asked {
    std::uint8_t tag = 0;
    std::int64_t requestId = 0;
    std::string objectId;
};

// A request that does not parse or carries no Object ID gives the empty value: tag 0, id 0 and no
// text. The binding is read only after that check.
Asked asked(const MibFakeAgent::Bytes& request)
{
    const auto message = snmp::parseMessage(request);
    if (!message || !message->carriesObjectId())
        return {};
    return {message->pduTag, message->requestId, snmp::formatDotted(*snmp::decodeObjectId(message->binding->objectId))};
}

// No settings are applied here, so the window stays in version 1, its default. That decides much
// of what the tests expect: a probe before each run, GetNext for walks and errors that apply to
// the whole answer.
class MibBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One name, so no test ever asks the system's resolver.
        resolver.addresses["agent.test"] = loopbackAddress();
        // A small MIB-II: the system group, a table row with an arc of 200, an address, a counter.
        agent.setText("1.1.0", "Linux 6.1");
        // Arcs above 127 take more than one byte, seven bits in each: BF 08 is 63 * 128 + 8 =
        // 8072, as listed in kSystemRows.
        agent.set("1.2.0", snmp::kTagObjectId, hex("2B 06 01 04 01 BF 08 03 02 0A"));
        // 0xBC614E is 12345678; the zero in front keeps the number positive.
        agent.set("1.3.0", snmp::kTagTimeTicks, hex("00 BC 61 4E"));
        agent.setText("1.4.0", "ops@lab.example");
        agent.setText("1.5.0", "far");
        agent.setText("1.6.0", "rack 7");
        agent.set("1.7.0", snmp::kTagInteger, hex("48"));
        agent.set("1.9.1.2.1", snmp::kTagObjectId, hex("2B 06 01 06 03 01"));
        agent.set("2.1.0", snmp::kTagInteger, hex("02"));
        // These bytes are no readable text, so the browser is expected to show them as hex pairs
        // with blanks between.
        agent.set("2.2.1.6.200", snmp::kTagOctetString, hex("02 00 00 00 00 0A"));
        agent.set("4.20.1.1.192.0.2.10", snmp::kTagIpAddress, hex("C0 00 02 0A"));
        // All 32 bits are set with no zero byte in front. A counter has no sign, so this must show
        // as 4294967295 and not as -1.
        agent.set("11.1.0", snmp::kTagCounter32, hex("FF FF FF FF"));

        window.setAgentPortForTests(agent.port());
        window.show();
        // Set after show(), which fills the field with the default host.
        field(CMibBrowserView::kHostId)->setText(QStringLiteral("127.0.0.1"));
    }

    // Closes the window while the agent, the resolver and the recorder still exist, since members
    // are destroyed only after TearDown.
    void TearDown() override { window.close(); }

    QLineEdit* field(int id) { return driver_.field(id); }

    // ASSERT leaves only this helper when it fails: the test that called it is marked as failed
    // but runs on.
    void click(int id) { ASSERT_TRUE(WindowDriver(window).click(id)) << id; }

    void browse(const char* objectId) { driver_.browse(objectId); }
    // Gives false if the run has not ended in time; tests whose tries add up to seconds pass a
    // longer limit.
    bool waitForEnd(int ms = 5000) { return driver_.waitForEnd(ms); }
    Rows rows() const { return driver_.rows(); }

    // A reference to the recorder's own list, so a test that runs several cases can clear it
    // between them.
    std::vector<RecordingUserDialogs::Message>& messages() { return dialogs.messages; }

    // Saves the list, loads that file, saves again: both files and the rows loaded.
    struct SavedTwice {
        std::string first;
        std::string second;
        Rows loadedRows;
    };
    SavedTwice saveLoadSave()
    {
        // The leading colons are needed: inside this class both names would otherwise mean the
        // member function and the member struct.
        const ::SavedTwice saved = ::saveLoadSave(window, *window.resultList(), dialogs, "first.mbs");
        Rows loaded;
        // value() gives an empty text for a column that is not there, so a short row shows up as a
        // difference in the comparison.
        for (const QStringList& texts : saved.loadedRows)
            loaded.emplace_back(texts.value(0).toStdString(), texts.value(1).toStdString());
        return {saved.first, saved.second, loaded};
    }

    // The order matters at the end of a test: the window is destroyed before the agent, the
    // resolver and the recorder declared above it.
    RecordingUserDialogs dialogs;
    FakeResolver resolver;
    MibFakeAgent agent;
    CMibBrowserView window;
    MibBrowserDriver driver_{window};
};

// The eight rows of a walk of group 1, in Object ID order. Tests use the size to work out how many
// requests to expect, and the first two rows for a walk cut short. The last row keeps the number 9
// because that part has no name here.
const Rows kSystemRows = {
    {"system.sysDescr.0", "Linux 6.1"},
    {"system.sysObjectID.0", "1.3.6.1.4.1.8072.3.2.10"},
    {"system.sysUpTime.0", "12345678"},
    {"system.sysContact.0", "ops@lab.example"},
    {"system.sysName.0", "far"},
    {"system.sysLocation.0", "rack 7"},
    {"system.sysServices.0", "72"},
    {"system.9.1.2.1", "1.3.6.1.6.3.1"},
};

} // namespace

TEST(MibBrowserWindow, TheStartingCommunityIsASetting)
{
    // Each value gets a window of its own in its own block, so the field is filled anew from the
    // variable.
    setenv("SONDEL_SNMP_COMMUNITY", "lab-secret", 1);
    {
        CMibBrowserView window;
        window.show();
        auto* community = qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kCommunityId));
        EXPECT_EQ(community->text(), QStringLiteral("lab-secret"));
    }
    setenv("SONDEL_SNMP_COMMUNITY", "", 1);
    {
        CMibBrowserView window;
        window.show();
        auto* community = qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kCommunityId));
        EXPECT_EQ(community->text(), QStringLiteral("mirlon")) << "empty means the default";
    }
    // The environment belongs to the whole process, so the variable is removed before other tests
    // build their windows.
    unsetenv("SONDEL_SNMP_COMMUNITY");
}

TEST(MibBrowserWindow, ControlsAndDefaults)
{
    CMibBrowserView window;
    window.show();
    EXPECT_EQ(window.property("templateId").toInt(), 138);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("MIB Browser"));
    const auto text = [&](int id) { return qobject_cast<QLineEdit*>(findById(&window, "controlId", id))->text(); };
    EXPECT_EQ(text(CMibBrowserView::kHostId), QStringLiteral("192.168.1.1"));
    EXPECT_EQ(text(CMibBrowserView::kCommunityId), QStringLiteral("mirlon"));
    EXPECT_EQ(text(CMibBrowserView::kObjectIdId), QString());
    auto* browse = qobject_cast<QPushButton*>(findById(&window, "controlId", CMibBrowserView::kBrowseId));
    auto* stop = qobject_cast<QPushButton*>(findById(&window, "controlId", CMibBrowserView::kStopId));
    // Both buttons must be found before their texts are read below.
    ASSERT_TRUE(browse && stop);
    EXPECT_EQ(browse->text(), QStringLiteral("BROWSE"));
    EXPECT_TRUE(browse->isDefault());
    EXPECT_EQ(stop->text(), QStringLiteral("Stop"));

    QStringList labels;
    // The labels are gathered in whatever order the window holds them and then looked up by text,
    // so their place in the layout does not matter.
    for (const QLabel* label : window.findChildren<QLabel*>())
        labels << label->text();
    // The last text is the fixed start of every Object ID entered: 1.1.0 typed in the field asks
    // for 1.3.6.1.2.1.1.1.0.
    for (const char* expected : {"Enter Hostname or IP Address", "Community:", "Object ID:", ".1.3.6.1.2.1."})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(expected))) << expected;

    CReportList* list = window.resultList();
    EXPECT_EQ(list->property("controlId").toInt(), CMibBrowserView::kListId);
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Object ID"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Data"));
    EXPECT_EQ(list->columnWidth(0), list->widthUnit(2));
    EXPECT_EQ(list->columnWidth(1), list->widthUnit(2));
    EXPECT_NE(window.commandAction(CommandId::Load), nullptr);
    EXPECT_NE(window.commandAction(CommandId::Save), nullptr);
}

TEST(MibBrowserWindow, PresetHostShowsOnEveryOpeningWithFreshDefaults)
{
    CMibBrowserView window;
    window.setPresetHost(QStringLiteral("lab-far"));
    window.show();
    auto* host = qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kHostId));
    auto* community = qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kCommunityId));
    auto* objectId = qobject_cast<QLineEdit*>(findById(&window, "controlId", CMibBrowserView::kObjectIdId));
    EXPECT_EQ(host->text(), QStringLiteral("lab-far"));
    // Everything a user can leave behind is changed here, the three fields and the list, so that
    // the second opening has something to reset.
    host->setText(QStringLiteral("typed"));
    community->setText(QStringLiteral("public"));
    objectId->setText(QStringLiteral("2.2"));
    window.resultList()->insertRow(0, {QStringLiteral("a"), QStringLiteral("b")});
    // The window is hidden and not destroyed, so the field pointers above stay valid for the
    // second opening.
    window.hide();

    window.show();
    // The preset host wins over the typed one, while the community and Object ID return to their
    // defaults and the list is empty again.
    EXPECT_EQ(host->text(), QStringLiteral("lab-far"));
    EXPECT_EQ(community->text(), QStringLiteral("mirlon"));
    EXPECT_EQ(objectId->text(), QString());
    EXPECT_EQ(window.resultList()->rowCount(), 0);
}

TEST(MibBrowserWindow, MenuOpensItWithItsDefaults)
{
    CMainFrame frame;
    frame.show();
    int templateId = 0;
    QString host;
    // The timer is set before the tool opens, because openTool() does not return while the window
    // is up. It fires inside that modal loop, reads what it needs and closes the window. The
    // locals captured by reference are still alive then.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        templateId = modal->property("templateId").toInt();
        host = qobject_cast<QLineEdit*>(findById(modal, "controlId", CMibBrowserView::kHostId))->text();
        qobject_cast<QDialog*>(modal)->accept();
    });
    frame.openTool(CommandId::MibBrowser); // modal until the timer closes it
    EXPECT_EQ(templateId, 138);
    EXPECT_EQ(host, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MibBrowser, SingleFetchProbesThenGetsAndAddsOneRow)
{
    browse("1.1.0");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rows(), (Rows{{"system.sysDescr.0", "Linux 6.1"}}));
    EXPECT_EQ(window.job()->rowCount.load(), 1);
    EXPECT_TRUE(messages().empty());

    const auto requests = agent.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The request-id is the run's own (bytes 17 to 20); the GetRequest has the next one.
    const std::int64_t probeId = asked(requests[0]).requestId;
    // The expected probe byte for byte, with zeros where the request-id goes. The id differs from
    // run to run, so it is copied in from the request received before the two are compared.
    auto probe = hex("30 29 02 01 00 04 06 6D 69 72 6C 6F 6E A1 1C 02 04 00 00 00 00 02 01 00 02 01 00"
                     " 30 0E 30 0C 06 08 2B 06 01 02 01 01 01 00 05 00");
    std::copy(requests[0].begin() + 17, requests[0].begin() + 21, probe.begin() + 17);
    EXPECT_EQ(requests[0], probe);
    // An id from 0x01000000 up needs all four bytes. A smaller one could be coded shorter, and the
    // fixed positions used here would no longer fit.
    EXPECT_GE(probeId, 0x01000000);
    auto get = probe;
    // Byte 13 is the PDU tag. Changing it from 0xA1, GetNext, to 0xA0, GetRequest, is the only
    // difference besides the request-id.
    get[13] = 0xA0;
    std::copy(requests[1].begin() + 17, requests[1].begin() + 21, get.begin() + 17);
    EXPECT_EQ(requests[1], get);
    // The run counts its ids on from the probe, so the two messages can be told apart.
    EXPECT_EQ(asked(requests[1]).requestId, probeId + 1);
}

TEST_F(MibBrowser, SingleFetchOfAnObjectTheAgentLacksAddsNoRowAndSaysNoSuchName)
{
    // The probe asks for the next object and is answered, since others follow this Object ID. Only
    // the GetRequest after it meets the missing object, hence two requests.
    browse("1.1.99.0");
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(rows().empty()) << "an error answer names no object";
    ASSERT_EQ(messages().size(), 1u);
    // In a single fetch noSuchName is reported to the user; in a walk the same status is just the
    // end and stays silent.
    EXPECT_EQ(messages().front().text, "noSuchName at Object ID 1.3.6.1.2.1.1.1.99.0");
    EXPECT_EQ(messages().front().caption, "PortScan Status:");
    EXPECT_EQ(window.job()->finished.load(), 1);
    EXPECT_EQ(agent.requests().size(), 2u);
}

TEST_F(MibBrowser, WalkFollowsAnswersWhileTheirTextStartsWithTheEnteredOne)
{
    browse("1");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rows(), kSystemRows);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(window.job()->finished.load(), 1);

    // The probe, one request per row, and the one after the first answer that did not match.
    const auto requests = agent.requests();
    // Eight rows make ten requests. The probe brings the first row and the next seven bring the
    // others. The ninth, asked from the last row, is answered with 2.1.0, which is not listed; the
    // walk asks once more from there and ends when that answer does not match either.
    ASSERT_EQ(requests.size(), kSystemRows.size() + 2);
    EXPECT_EQ(asked(requests[0]).objectId, "1.3.6.1.2.1.1");
    EXPECT_EQ(asked(requests[1]).objectId, "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(asked(requests.back()).objectId, "1.3.6.1.2.1.2.1.0");
    // Each request has an id of its own: the run's random start, then counting.
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(asked(requests[i]).tag, snmp::kTagGetNextRequest);
        EXPECT_EQ(asked(requests[i]).requestId, asked(requests[0]).requestId + static_cast<std::int64_t>(i));
    }
}

TEST_F(MibBrowser, EmptyObjectIdWalksMibIIToItsEnd)
{
    browse("");
    ASSERT_TRUE(waitForEnd());
    // With nothing entered, each answer below MIB-II matches, so the walk runs on past the system
    // group into the later ones.
    Rows expected = kSystemRows;
    expected.insert(expected.end(), {{"interfaces.ifNumber.0", "2"},
                                     {"interfaces.ifTable.1.6.200", "02 00 00 00 00 0A"},
                                     {"ip.20.1.1.192.0.2.10", "192.0.2.10"},
                                     {"snmp.1.0", "4294967295"}});
    EXPECT_EQ(rows(), expected);
    // The agent's noSuchName after the last object ends the walk, without a message.
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(window.job()->finished.load(), 1);
    // Twelve rows make thirteen requests: one for each row and a last one that gets noSuchName. No
    // further request follows, as an error ends the walk at once.
    EXPECT_EQ(agent.requests().size(), expected.size() + 1);
}

TEST_F(MibBrowser, CharacterPrefixAlsoTakesLaterSiblings)
{
    MibFakeAgent sparse;
    sparse.setText("1.1.0", "a");
    sparse.setText("1.10.0", "b");
    sparse.setText("1.11.2", "c");
    sparse.setText("2.1.0", "d");
    window.setAgentPortForTests(sparse.port());
    // The comparison is made on the text and not arc by arc: "1.10.0" and "1.11.2" both start with
    // "1.1" and are listed, while "2.1.0" does not and is left out.
    browse("1.1");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rows(), (Rows{{"system.sysDescr.0", "a"}, {"system.10.0", "b"}, {"system.11.2", "c"}}));
}

TEST_F(MibBrowser, WalkEndsOnErrorStatusOrWhereAnswersStopIncreasingOrLeaveMibII)
{
    // A case without messages is one where the walk has to end silently.
    struct Case {
        const char* name;
        MibFakeAgent::Responder responder;
        std::vector<std::string> messages = {};
    };
    // Every case answers the probe with 1.1.0 and spoils the second answer. The checks in the loop
    // are therefore the same for all: one row, two requests, and only the messages differ.
    const Case cases[] = {
        {"same Object ID again",
         [](const MibFakeAgent::Bytes& request) {
             // The probe gets 1.1.0 as a good answer. Asked for what follows 1.1.0, the agent
             // gives 1.1.0 again, and without the check for increasing Object IDs the walk would
             // never end.
             return std::vector<MibFakeAgent::Bytes>{MibFakeAgent::answerTo(request, mib2({1, 1, 0}), {snmp::kTagOctetString, {'x'}})};
         }},
        {"leaves MIB-II",
         [](const MibFakeAgent::Bytes& request) {
             // Only the probe asks for the bare prefix, so this tells the first request from the
             // second without a counter.
             const bool first = asked(request).objectId == "1.3.6.1.2.1";
             return std::vector<MibFakeAgent::Bytes>{MibFakeAgent::answerTo(request, first ? mib2({1, 1, 0}) : snmp::ObjectId{1, 3, 6, 1, 4, 1, 2021},
                                                       {snmp::kTagOctetString, {'x'}})};
         }},
        {"error-status not 0",
         [](const MibFakeAgent::Bytes& request) {
             // Status 5 is genErr. The message names the Object ID that came in the error answer,
             // 1.2.0, and not the 1.1.0 that was asked from.
             const bool first = asked(request).objectId == "1.3.6.1.2.1";
             return std::vector<MibFakeAgent::Bytes>{MibFakeAgent::answerTo(
                 request, first ? mib2({1, 1, 0}) : mib2({1, 2, 0}), {snmp::kTagOctetString, {'x'}}, first ? 0 : 5)};
         },
         {"genErr at Object ID 1.3.6.1.2.1.1.2.0"}},
        {"noSuchName: the end of the agent's view",
         [](const MibFakeAgent::Bytes& request) {
             const bool first = asked(request).objectId == "1.3.6.1.2.1";
             return std::vector<MibFakeAgent::Bytes>{first ? MibFakeAgent::answerTo(request, mib2({1, 1, 0}), {snmp::kTagOctetString, {'x'}})
                                                           : MibFakeAgent::answerTo(request, mib2({1, 1, 0}), {snmp::kTagNull, {}}, 2)};
         }},
    };
    for (const Case& c : cases) {
        messages().clear();
        // A new agent for each case, so its count of requests starts at zero.
        MibFakeAgent odd;
        odd.setResponder(c.responder);
        window.setAgentPortForTests(odd.port());
        browse("");
        ASSERT_TRUE(waitForEnd()) << c.name;
        EXPECT_EQ(rows(), (Rows{{"system.sysDescr.0", "x"}})) << c.name;
        EXPECT_EQ(odd.requests().size(), 2u) << c.name;
        EXPECT_EQ(window.job()->finished.load(), 1) << c.name;
        std::vector<std::string> texts;
        for (const auto& message : messages())
            texts.push_back(message.text);
        EXPECT_EQ(texts, c.messages) << c.name;
    }
}

TEST_F(MibBrowser, OnlyTheAgentsAnswerWithTheRequestIdCounts)
{
    agent.sendDecoys = true;
    browse("1");
    ASSERT_TRUE(waitForEnd());
    // With decoys about, the walk must give the same eight rows as one without them.
    EXPECT_EQ(rows(), kSystemRows);
}

TEST_F(MibBrowser, NamesAreLookedUpForEveryRequest)
{
    field(CMibBrowserView::kHostId)->setText(QStringLiteral("agent.test"));
    browse("1");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rows(), kSystemRows);
    // One lookup for each request sent: the address is not kept from one request to the next. The
    // name is known only to the fake resolver, filled in SetUp.
    EXPECT_EQ(resolver.lookups(), static_cast<int>(agent.requests().size()));
}

TEST_F(MibBrowser, NoAnswerToAnyTryOfTheProbeIsServiceNotAvailable)
{
    struct Case {
        const char* name;
        const char* host;
        const char* community;
        std::size_t tries; // the probe, sent again after each wait
    };
    const Case cases[] = {
        {"silent agent", "127.0.0.1", "mirlon", 3},
        {"wrong community", "127.0.0.1", "public", 3},
        {"unknown host", "nowhere.test", "mirlon", 0},
    };
    // Two repeats after the first try make three waits of 150 ms, which is the 450 ms checked
    // below.
    window.setRetryScheduleForTests({150ms, 2});
    for (const Case& c : cases) {
        messages().clear();
        MibFakeAgent fresh;
        window.setAgentPortForTests(fresh.port());
        if (std::string(c.name) == "silent agent")
            fresh.answerLimit = 0;
        field(CMibBrowserView::kHostId)->setText(QString::fromLatin1(c.host));
        field(CMibBrowserView::kCommunityId)->setText(QString::fromLatin1(c.community));
        const auto started = Clock::now();
        browse("1");
        // Waits for the message rather than the end of the run, so that the time taken is measured
        // up to the moment the user is told.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages().empty(); }, 5000)) << c.name;
        const auto waited = Clock::now() - started;
        if (c.tries > 0)
            EXPECT_GE(waited, 450ms) << c.name << ": every try waited its full time";
        else
            EXPECT_LT(waited, 1000ms) << c.name << ": nothing sent, nothing waited for";
        const auto requests = fresh.requests();
        // An ASSERT, because the loop below compares with the first request. For the unknown host
        // the list is empty and that loop does nothing.
        ASSERT_EQ(requests.size(), c.tries) << c.name;
        for (const auto& request : requests)
            EXPECT_EQ(request, requests.front()) << c.name << ": each try is the same request";
        ASSERT_TRUE(waitForEnd()) << c.name;
        EXPECT_EQ(messages().front().text, "Service not availible") << c.name;
        EXPECT_EQ(messages().front().caption, "PortScan Status:") << c.name;
        EXPECT_EQ(messages().front().icon, MessageIcon::Error) << c.name;
        EXPECT_EQ(window.resultList()->rowCount(), 0) << c.name;
        EXPECT_EQ(window.job()->finished.load(), 1) << c.name;
        agent.answerLimit = -1;
    }
}

TEST_F(MibBrowser, AnAgentThatFallsSilentEndsTheWalkAfterEveryTry)
{
    window.setRetryScheduleForTests({300ms, 2});
    // The two answers bring the first two rows; the third request is then tried three times at 300
    // ms each, at least 900 ms in all.
    agent.answerLimit = 2;
    const auto started = Clock::now();
    browse("1");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages().empty(); }, 6000));
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, 900ms);
    EXPECT_EQ(messages().front().text, "Service not availible");
    EXPECT_EQ(rows(), (Rows(kSystemRows.begin(), kSystemRows.begin() + 2)));
    // Two answered requests, then the third sent three times over.
    const auto requests = agent.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[3], requests[2]);
    EXPECT_EQ(requests[4], requests[2]);
}

TEST_F(MibBrowser, StopIsAnsweredWhileTheEngineWaitsForTheAgent)
{
    // Counted before the run starts, to show later that the engine's thread has gone and not
    // merely been told to stop.
    const int threadsBefore = threadCount();
    agent.answerLimit = 1;
    browse("");
    // One row and two requests mean that the first answer is in and the second request is waiting
    // for one that never comes.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.resultList()->rowCount() == 1 && agent.requests().size() == 2; }, 5000));
    QTest::qWait(50); // the engine is inside its receive now
    const auto started = Clock::now();
    click(CMibBrowserView::kStopId);
    // Far less than the wait for an answer: Stop has to break into the receive and not sit it out.
    EXPECT_LT(Clock::now() - started, 300ms);
    EXPECT_FALSE(window.run().isRunning());
    EXPECT_EQ(window.job(), nullptr);
    // A joined thread can stay listed under /proc for a moment while the kernel finishes its exit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() == threadsBefore; }, 1000));
    // Leaves time for anything the stopped run might still deliver. No message may appear late,
    // and the row already listed stays.
    QTest::qWait(100);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(window.resultList()->rowCount(), 1);
}

TEST_F(MibBrowser, SecondBrowseDuringARunIsIgnoredAndAfterItStartsAfresh)
{
    const int threadsBefore = threadCount();
    agent.answerLimit = 1;
    browse("");
    ASSERT_TRUE(QTest::qWaitFor([this] { return agent.requests().size() == 2; }, 5000));
    const MibBrowseJob* job = window.job();
    click(CMibBrowserView::kBrowseId);
    // The same job object as before: the second click neither replaced nor restarted the run.
    EXPECT_EQ(window.job(), job);
    // Exactly one thread more than before, so no second engine was started beside the first.
    EXPECT_EQ(threadCount(), threadsBefore + 1);
    QTest::qWait(50);
    EXPECT_EQ(agent.requests().size(), 2u);
    click(CMibBrowserView::kStopId);

    agent.answerLimit = -1;
    browse("1");
    ASSERT_TRUE(waitForEnd());
    // A second walk over a full list: the comparison with eight rows shows that the list is
    // emptied first, as sixteen would fail.
    browse("1");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rows(), kSystemRows);
}

TEST_F(MibBrowser, StopWithoutARunDoesNothing)
{
    const auto started = Clock::now();
    click(CMibBrowserView::kStopId);
    // With no thread to end, Stop has nothing to wait for and must come back at once.
    EXPECT_LT(Clock::now() - started, 100ms);
    EXPECT_FALSE(window.run().isRunning());
}

TEST_F(MibBrowser, AnswersWithoutObjectIdMoveOnGroupByGroup)
{
    struct Case {
        const char* name;
        const char* entered;
        // Answers the probe and then the group moves, or stays silent (nothing).
        std::function<std::optional<MibFakeAgent::Bytes>(const MibFakeAgent::Bytes& request, int index)> answer;
        std::vector<std::string> asked;
        Rows rows;
        std::vector<std::string> messages = {};
    };
    // Answers each request without an Object ID, so the walk has nothing to go on from and can
    // only try the next group.
    const auto empty = [](const MibFakeAgent::Bytes& request, int) { return std::optional(MibFakeAgent::emptyAnswerTo(request)); };
    const auto emptyThenSilent = [](const MibFakeAgent::Bytes& request, int index) {
        return index == 0 ? std::optional(MibFakeAgent::emptyAnswerTo(request)) : std::nullopt;
    };
    // An answer under group 2, then nothing: the walk moves on to group 3, whose answer counts again.
    const auto rememberedGroup = [](const MibFakeAgent::Bytes& request, int index) -> std::optional<MibFakeAgent::Bytes> {
        // The steps: the probe gets 2.1.0; the request from there gets no Object ID; the move goes
        // to group 3, after the group last answered and not after the entered one; 3.1.0 counts as
        // a normal row; the request after it gets noSuchName, which ends the walk.
        switch (index) {
        case 0: return MibFakeAgent::answerTo(request, mib2({2, 1, 0}), {snmp::kTagInteger, {1}});
        case 1: return MibFakeAgent::emptyAnswerTo(request);
        case 2: return MibFakeAgent::answerTo(request, mib2({3, 1, 0}), {snmp::kTagInteger, {3}});
        default: return MibFakeAgent::answerTo(request, mib2({3, 1, 0}), {snmp::kTagNull, {}}, 2);
        }
    };
    // The probe and then five moves, groups 1 to 5. With nothing entered the moves start at group
    // 1, and after the fifth the run gives up without a message.
    const std::vector<std::string> fiveMoves = {"1.3.6.1.2.1", "1.3.6.1.2.1.1", "1.3.6.1.2.1.2", "1.3.6.1.2.1.3",
                                                "1.3.6.1.2.1.4", "1.3.6.1.2.1.5"};
    const Case cases[] = {
        {"answers without Object ID", "", empty, fiveMoves, {}},
        // Each move is sent three times; silence after every try moves on to the group after it,
        // as an answer without Object ID does, until the moves give up.
        {"answer without Object ID, then silence", "", emptyThenSilent,
         {"1.3.6.1.2.1", "1.3.6.1.2.1.1", "1.3.6.1.2.1.1", "1.3.6.1.2.1.1", "1.3.6.1.2.1.2", "1.3.6.1.2.1.2",
          "1.3.6.1.2.1.2", "1.3.6.1.2.1.3", "1.3.6.1.2.1.3", "1.3.6.1.2.1.3", "1.3.6.1.2.1.4", "1.3.6.1.2.1.4",
          "1.3.6.1.2.1.4", "1.3.6.1.2.1.5", "1.3.6.1.2.1.5", "1.3.6.1.2.1.5"},
         {}},
        {"first move from the entered group", "3.1", empty,
         {"1.3.6.1.2.1.3.1", "1.3.6.1.2.1.4", "1.3.6.1.2.1.5", "1.3.6.1.2.1.6", "1.3.6.1.2.1.7", "1.3.6.1.2.1.8"}, {}},
        {"move from the group last answered", "", rememberedGroup,
         {"1.3.6.1.2.1", "1.3.6.1.2.1.2.1.0", "1.3.6.1.2.1.3", "1.3.6.1.2.1.3.1.0"},
         {{"interfaces.ifNumber.0", "1"}, {"3.1.0", "3"}}},
    };
    // In the silent case five moves with three tries of 200 ms each take about three seconds,
    // which is why the wait for the end below is longer than usual.
    window.setRetryScheduleForTests({200ms, 2});
    for (const Case& c : cases) {
        messages().clear();
        MibFakeAgent odd;
        // The counter is shared, so it keeps counting even if the responder is copied. It counts
        // every request that arrives, repeats included.
        auto index = std::make_shared<int>(0);
        odd.setResponder([&c, index](const MibFakeAgent::Bytes& request) {
            // The index passed is the number of requests seen before this one, so the probe is 0.
            const auto reply = c.answer(request, (*index)++);
            return reply ? std::vector<MibFakeAgent::Bytes>{*reply} : std::vector<MibFakeAgent::Bytes>{};
        });
        window.setAgentPortForTests(odd.port());
        browse(c.entered);
        ASSERT_TRUE(waitForEnd(10000)) << c.name;
        std::vector<std::string> objectIds;
        for (const auto& request : odd.requests())
            objectIds.push_back(asked(request).objectId);
        EXPECT_EQ(objectIds, c.asked) << c.name;
        EXPECT_EQ(rows(), c.rows) << c.name;
        std::vector<std::string> texts;
        for (const auto& message : messages())
            texts.push_back(message.text);
        EXPECT_EQ(texts, c.messages) << c.name;
        EXPECT_EQ(window.job()->finished.load(), 1) << c.name;
    }
}

TEST_F(MibBrowser, SaveLoadSaveOfAWalkGivesTheSameBytes)
{
    browse("");
    ASSERT_TRUE(waitForEnd());
    const Rows walked = rows();
    // Without rows the files and lists compared below would match while showing nothing.
    ASSERT_FALSE(walked.empty());

    const SavedTwice files = saveLoadSave();
    EXPECT_EQ(files.loadedRows, walked);
    // The first line up to and including its line break: Object ID, one blank, value.
    EXPECT_EQ(files.first.substr(0, files.first.find('\n') + 1), "system.sysDescr.0 Linux 6.1\n");
    EXPECT_EQ(files.second, files.first);
    ASSERT_FALSE(dialogs.fileRequests.empty());
    EXPECT_EQ(dialogs.fileRequests.front().filter, "MIB Browse (*.mbs)|*.mbs||");
    EXPECT_EQ(dialogs.fileRequests.front().initialName, "*.mbs");
}

TEST_F(MibBrowser, ALineBreakInATextValueShowsAsOneBlankThroughSaveAndLoad)
{
    // The value holds each kind of line break: the pair, a lone line feed and a lone carriage
    // return. There is also a tab, which must stay as it is.
    agent.setText("1.1.0", "Linux lab\r\nkernel 6.1\nbuild\r7\t(tab)");
    browse("1");
    ASSERT_TRUE(waitForEnd());
    Rows expected = kSystemRows;
    // The pair becomes a single blank and not two, and each lone break becomes one as well. A
    // break left in the value would split the row in two lines of the saved file, and loading
    // would then read them as two rows.
    expected[0].second = "Linux lab kernel 6.1 build 7\t(tab)";
    EXPECT_EQ(rows(), expected);

    const SavedTwice files = saveLoadSave();
    EXPECT_EQ(files.loadedRows, expected) << "one row a line, as saved";
    EXPECT_EQ(files.first.substr(0, files.first.find('\n') + 1),
              "system.sysDescr.0 Linux lab kernel 6.1 build 7\t(tab)\n");
    EXPECT_EQ(files.second, files.first);
}

TEST_F(MibBrowser, MinimisingAndRestoringDuringAndAfterAWalkKeepsFieldsAndRows)
{
    field(CMibBrowserView::kCommunityId)->setText(QStringLiteral("mirlon"));
    agent.pauseAfterAnswers = 4; // the walk waits for the agent after a few rows
    browse("1");
    // Two rows are enough to compare with, and since the agent pauses after four answers the walk
    // is still unfinished at this point.
    ASSERT_TRUE(waitInEventLoop([&] { return window.resultList()->rowCount() >= 2; }, 5000));
    const Rows early = rows();

    const auto minimiseAndRestore = [&](const char* when) {
        window.showMinimized();
        // The condition is never true, so this only lets the event loop run for 30 ms to handle
        // the change of window state; the result is not needed.
        waitInEventLoop([] { return false; }, 30);
        window.showNormal();
        waitInEventLoop([] { return false; }, 30);
        // Restoring must not count as a new opening, which would put the default host back, clear
        // the Object ID and empty the list.
        EXPECT_EQ(field(CMibBrowserView::kHostId)->text(), QStringLiteral("127.0.0.1")) << when;
        EXPECT_EQ(field(CMibBrowserView::kObjectIdId)->text(), QStringLiteral("1")) << when;
    };
    minimiseAndRestore("during the walk");
    const Rows during = rows();
    // More rows may have come since the first look, but never fewer. The size is asserted first
    // because the comparison below reads as many rows from the second list as the first one holds.
    ASSERT_GE(during.size(), early.size());
    EXPECT_TRUE(std::equal(early.begin(), early.end(), during.begin())) << "the rows so far stay";

    // Lifts the pause, so the walk can run to its end and be compared with the full list.
    agent.pauseAfterAnswers = -1;
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(rows(), kSystemRows) << "every row of the walk, none lost to a restore";
    // The same check with no run going on: the finished rows must survive it too.
    minimiseAndRestore("after the walk");
    EXPECT_EQ(rows(), kSystemRows);
}
