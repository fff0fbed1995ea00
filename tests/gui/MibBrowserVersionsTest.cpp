// The MIB browser's versions: the settings dialog and what it keeps, and version 2c walks of an
// agent on 127.0.0.1 that answers GetBulk, ignores it, knows only version 1, answers tooBig, or
// goes backwards.
#include "device/info/CMibBrowserView.h"
#include "device/info/CMibSettingsDlg.h"
#include "device/info/SnmpMessage.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/MibBrowserDriver.h"
#include "tests/support/MibFakeAgent.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/WindowDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

using Bytes = MibFakeAgent::Bytes;
using Rows = MibBrowserDriver::Rows;

// Twelve objects: the system group and an interfaces table, enough for several bulk answers.
void fill(MibFakeAgent& agent)
{
    // This is the same community that walk() hands to browse(), so the agent accepts the requests.
    agent.community = "mirlon";
    agent.setText("1.1.0", "Linux 6.1");
    // Two bytes, high one first: 1 * 256 + 2 = 258, the sysUpTime that kAllRows expects.
    agent.set("1.3.0", snmp::kTagTimeTicks, {0x01, 0x02});
    agent.setText("1.5.0", "far");
    // The loop sets columns 1 and 2 in turn, while kAllRows lists the whole of column 1 before
    // column 2: the rows expected follow Object ID order, not the order of these calls.
    for (std::uint8_t i = 1; i <= 4; ++i) {
        agent.set("2.2.1.1." + std::to_string(i), snmp::kTagInteger, {i});
        agent.setText("2.2.1.2." + std::to_string(i), "eth" + std::to_string(i));
    }
    // The leading zero byte keeps the top bit of 0xFF from being a sign: the value is 0xFF000001,
    // shown as 4278190081.
    agent.set("2.2.1.10.1", snmp::kTagCounter32, {0x00, 0xFF, 0x00, 0x00, 0x01});
    // A one followed by seven zero bytes is 2 to the power 56, so a value cut to 32 bits would
    // show as 0.
    agent.set("31.1.1.1.6.1", snmp::kTagCounter64, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
}

// Tests cut slices out of this list by position: rows 0 to 2 are the system group, rows 3 to 11
// are group 2. A row added or moved here shifts those slices. The last row repeats the last Object
// ID, with the end of the view as its value.
const Rows kAllRows = {
    {"system.sysDescr.0", "Linux 6.1"}, {"system.sysUpTime.0", "258"},  {"system.sysName.0", "far"},
    {"interfaces.ifTable.1.1.1", "1"},  {"interfaces.ifTable.1.1.2", "2"}, {"interfaces.ifTable.1.1.3", "3"},
    {"interfaces.ifTable.1.1.4", "4"},  {"interfaces.ifTable.1.2.1", "eth1"}, {"interfaces.ifTable.1.2.2", "eth2"},
    {"interfaces.ifTable.1.2.3", "eth3"}, {"interfaces.ifTable.1.2.4", "eth4"},
    {"interfaces.ifTable.1.10.1", "4278190081"},
    {"31.1.1.1.6.1", "72057594037927936"}, // ifHCInOctets: a Counter64; group 31 has no name
    {"31.1.1.1.6.1", "No more variables left in this MIB View (It is past the end of the MIB tree)"},
};

// The settings dialog open over `window`, if one is; a closed one may wait for its deletion.
CMibSettingsDlg* openSettings(const CMibBrowserView& window)
{
    // The search goes through the children of the window, so a dialog is found only if it has the
    // window as an ancestor.
    for (CMibSettingsDlg* dialog : window.findChildren<CMibSettingsDlg*>())
        if (dialog->isVisible())
            return dialog;
    // Tests wait for this null as the sign that the dialog has closed.
    return nullptr;
}

// The tags come in the order of the requests. A request that does not parse is left out, so the
// result can be shorter than the list given.
std::vector<std::uint8_t> tagsOf(const std::vector<Bytes>& requests)
{
    std::vector<std::uint8_t> tags;
    for (const Bytes& request : requests)
        if (const auto read = snmp::parseMessage(request))
            tags.push_back(read->pduTag);
    return tags;
}

// Members are destroyed in reverse order: the driver goes first, then the window, and only after
// it the agent it talks to and the recorder of its messages.
class MibBrowserVersions : public ::testing::Test {
protected:
    void SetUp() override
    {
        fill(agent);
        window.show();
        // One repeat after the first try: a request without an answer is sent twice and costs
        // about 300 ms before the next fallback.
        window.setRetryScheduleForTests({150ms, 1});
        window.setAgentPortForTests(agent.port());
        // The host is entered after show(), because opening the window puts the default host back
        // into the field.
        WindowDriver(window).enterText(CMibBrowserView::kHostId, QStringLiteral("127.0.0.1"));
        snmp::Settings v2c;
        v2c.version = snmp::Version::V2c;
        window.setSettings(v2c);
    }

    // Runs one browse to its end, a walk or a single fetch, and gives the rows listed. The limit
    // is long because fallbacks first wait out their tries. The check is an EXPECT, since ASSERT
    // cannot be used in a function that returns a value.
    Rows walk(const char* objectId)
    {
        driver.browse(objectId, "mirlon");
        EXPECT_TRUE(driver.waitForEnd(15000));
        return driver.rows();
    }

    RecordingUserDialogs dialogs;
    MibFakeAgent agent;
    CMibBrowserView window;
    MibBrowserDriver driver{window};
};

} // namespace

TEST(MibBrowserSettings, ChosenInTheDialogAndKeptForTheWindowsLife)
{
    CMibBrowserView window;
    window.show();
    EXPECT_EQ(window.settings().version, snmp::Version::V1) << "version 1 unless chosen";
    const WindowDriver driver(window);
    driver.click(CMibBrowserView::kSettingsId);
    auto* dialog = openSettings(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("templateId").toInt(), CMibSettingsDlg::kTemplateId);
    const WindowDriver settings(*dialog);
    auto* version = settings.control<QComboBox>(CMibSettingsDlg::kVersionId);
    EXPECT_FALSE(settings.edit(CMibSettingsDlg::kUserId)->isEnabled()) << "the user counts in version 3 only";
    // The version comes first, as the user field is still disabled in version 1. The indexes
    // chosen here and below depend on the order of the entries: version 2 is V3, level 2 is
    // AuthPriv, authentication 3 is Sha256 and privacy 1 is Aes128, as checked after OK.
    version->setCurrentIndex(2);
    settings.control<QComboBox>(CMibSettingsDlg::kLevelId)->setCurrentIndex(2);
    settings.control<QComboBox>(CMibSettingsDlg::kAuthProtocolId)->setCurrentIndex(3);
    settings.control<QComboBox>(CMibSettingsDlg::kPrivProtocolId)->setCurrentIndex(1);
    settings.enterText(CMibSettingsDlg::kUserId, QStringLiteral("ops"));
    settings.enterText(CMibSettingsDlg::kAuthPassphraseId, QStringLiteral("auth-pass-1"));
    settings.enterText(CMibSettingsDlg::kPrivPassphraseId, QStringLiteral("priv-pass-2"));
    settings.enterText(CMibSettingsDlg::kContextId, QStringLiteral("ctx"));
    EXPECT_TRUE(settings.edit(CMibSettingsDlg::kPrivPassphraseId)->isEnabled());
    EXPECT_EQ(settings.edit(CMibSettingsDlg::kAuthPassphraseId)->echoMode(), QLineEdit::Password);
    settings.click(CMibSettingsDlg::kOkId);
    ASSERT_TRUE(waitInEventLoop([&] { return openSettings(window) == nullptr; }, 5000));

    const snmp::Settings& kept = window.settings();
    EXPECT_EQ(kept.version, snmp::Version::V3);
    EXPECT_EQ(kept.user.name, "ops");
    EXPECT_EQ(kept.user.level, snmp::SecurityLevel::AuthPriv);
    EXPECT_EQ(kept.user.auth, snmp::AuthProtocol::Sha256);
    EXPECT_EQ(kept.user.priv, snmp::PrivProtocol::Aes128);
    EXPECT_EQ(kept.user.authPassphrase, "auth-pass-1");
    EXPECT_EQ(kept.user.contextName, "ctx");
    EXPECT_EQ(driver.control<QPushButton>(CMibBrowserView::kSettingsId)->text(), QStringLiteral("SNMP v3"));

    // A new opening of the window (as from the host port scan) keeps them; Cancel changes nothing.
    window.hide();
    // Showing the window again resets its fields, but the settings must outlast that.
    window.show();
    driver.click(CMibBrowserView::kSettingsId);
    dialog = openSettings(window);
    ASSERT_NE(dialog, nullptr);
    const WindowDriver again(*dialog);
    EXPECT_EQ(again.edit(CMibSettingsDlg::kUserId)->text(), QStringLiteral("ops"));
    // An edit is needed before Cancel, or there would be nothing to discard: had it been kept, the
    // version below would be V2c.
    again.control<QComboBox>(CMibSettingsDlg::kVersionId)->setCurrentIndex(1);
    again.click(CMibSettingsDlg::kCancelId);
    ASSERT_TRUE(waitInEventLoop([&] { return openSettings(window) == nullptr; }, 5000));
    EXPECT_EQ(window.settings().version, snmp::Version::V3);
}

TEST_F(MibBrowserVersions, WalkAsksWithGetBulkAndShowsWhatTheAgentHas)
{
    EXPECT_EQ(walk(""), kAllRows);
    const auto requests = agent.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_LE(requests.size(), 2u) << "one bulk answer holds the whole small MIB";
    for (const Bytes& request : requests) {
        const auto read = snmp::parseMessage(request);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->version, snmp::kVersion2c);
        EXPECT_EQ(read->pduTag, snmp::kTagGetBulkRequest);
        // GetBulk has the layout of the other PDUs, but the place of error-index holds
        // max-repetitions, so the parsed errorIndex is the number of repetitions asked for.
        EXPECT_GT(read->errorIndex, 10) << "max-repetitions";
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MibBrowserVersions, AgentsCutAnswersAndTheWalkGoesOnFromTheLastBinding)
{
    for (int cut = 1; cut <= 4; ++cut) {
        agent.bulkCut = cut;
        // Nine rows, 3 to 11, whatever the cut. The lists are compared whole and in order, so a
        // row lost or shown twice where one answer ends and the next begins fails the test.
        EXPECT_EQ(walk("2"), Rows(kAllRows.begin() + 3, kAllRows.begin() + 12)) << cut;
    }
}

TEST_F(MibBrowserVersions, FallsBackToGetNextAndToVersion1)
{
    agent.ignoreBulk = true;
    EXPECT_EQ(walk("1"), Rows(kAllRows.begin(), kAllRows.begin() + 3));
    auto tags = tagsOf(agent.requests());
    ASSERT_GE(tags.size(), 3u);
    EXPECT_EQ(tags.front(), snmp::kTagGetBulkRequest);
    EXPECT_EQ(tags.back(), snmp::kTagGetNextRequest);

    agent.ignoreBulk = false;
    agent.onlyVersion1 = true;
    // The agent keeps the requests of the first walk too, so the second one is counted from here.
    const std::size_t before = agent.requests().size();
    EXPECT_EQ(walk("1"), Rows(kAllRows.begin(), kAllRows.begin() + 3));
    const auto requests = agent.requests();
    const auto last = snmp::parseMessage(requests.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->version, snmp::kVersion1) << "a version 1 agent is walked in version 1";
    // Two tries with GetBulk and two with GetNext in version 2c make four without an answer; what
    // exceeds them was sent in version 1.
    EXPECT_GT(requests.size() - before, 4u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MibBrowserVersions, TooBigHalvesTheRepetitions)
{
    agent.tooBigAbove = 5;
    EXPECT_EQ(walk("2"), Rows(kAllRows.begin() + 3, kAllRows.begin() + 12));
    std::vector<std::int64_t> asked;
    for (const Bytes& request : agent.requests())
        asked.push_back(snmp::parseMessage(request)->errorIndex);
    ASSERT_GE(asked.size(), 3u);
    // Each request after one above the limit must ask for half, rounded down: 20 would be followed
    // by 10 and then 5, where the loop ends because 5 is no longer too big.
    for (std::size_t i = 1; i < asked.size() && asked[i - 1] > 5; ++i)
        EXPECT_EQ(asked[i], asked[i - 1] / 2) << "after tooBig at " << asked[i - 1];
    EXPECT_LE(asked.back(), 5);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MibBrowserVersions, AnAnswerThatGoesBackEndsTheWalkWithAMessageAtOnce)
{
    agent.setResponder([](const Bytes& request) {
        const auto asked = snmp::parseMessage(request);
        // Always the same two objects, the second before the first.
        return std::vector<Bytes>{MibFakeAgent::v2cAnswerTo(
            request, {{{1, 3, 6, 1, 2, 1, 1, 5, 0}, {snmp::kTagInteger, {1}}},
                      {{1, 3, 6, 1, 2, 1, 1, 2, 0}, {snmp::kTagInteger, {2}}}})};
    });
    // Both bindings are listed, the one that goes back as well; only then does the walk end.
    // Object 1.2.0 after 1.5.0 is the step the message names.
    EXPECT_EQ(walk("1"), (Rows{{"system.sysName.0", "1"}, {"system.sysObjectID.0", "2"}}));
    EXPECT_EQ(agent.requests().size(), 1u) << "no second request";
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "OID not increasing: 1.3.6.1.2.1.1.5.0 >= 1.3.6.1.2.1.1.2.0");
    EXPECT_EQ(dialogs.messages[0].caption, "PortScan Status:");
}

TEST_F(MibBrowserVersions, SingleFetchShowsAnExceptionAsTheValue)
{
    EXPECT_EQ(walk("1.5.0"), (Rows{{"system.sysName.0", "far"}}));
    // In version 2c a missing object is an exception in the value of its own binding, so there is
    // still an Object ID to list. In version 1 the same case gives an error and no row.
    EXPECT_EQ(walk("1.9.0"), (Rows{{"system.9.0", "No Such Object available on this agent at this OID"}}));
    // One request for each fetch: in version 2c no GetNext probe goes ahead of the GetRequest.
    EXPECT_EQ(tagsOf(agent.requests()), (std::vector<std::uint8_t>{snmp::kTagGetRequest, snmp::kTagGetRequest}));
}

TEST_F(MibBrowserVersions, NoAgentIsServiceNotAvailableAfterEveryFallback)
{
    // With a limit of 0 the agent still records requests but answers none.
    agent.answerLimit = 0;
    EXPECT_TRUE(walk("1").empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Service not availible");
    // GetBulk, GetNext in 2c, GetNext in 1: two tries each.
    EXPECT_EQ(agent.requests().size(), 6u);
}
