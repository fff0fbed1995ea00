// The MIB browser in versions 2c and 3 against unmodified agents: net-snmp's snmpd on the far
// host (its communities and a version 3 user for every level, tests/lab/peers.d/snmpd.sh) and
// snmpsim's recorded device on lab-host2 (tests/lab/peers.d/snmpsim.sh). Every walk is compared,
// row for row, with what snmpbulkwalk -v2c or snmpwalk -v3 shows with the same credentials.
#include "device/info/CMibBrowserView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/lab/LabGuard.h"
#include "tests/lab/MibRowsCompare.h"
#include "tests/support/MibBrowserDriver.h"
#include "tests/support/NetSnmpClient.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QAction>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using Row = MibBrowserDriver::Row;
using Rows = MibBrowserDriver::Rows;

constexpr char kSnmpsimHost[] = "192.0.2.21";

struct V3User {
    const char* name;
    snmp::SecurityLevel level;
    snmp::AuthProtocol auth;
    const char* authPass;
    snmp::PrivProtocol priv;
    const char* privPass;
    const char* netSnmpOptions; // the same user for snmpwalk
};

const V3User kSnmpdUsers[] = {
    {"labnone", snmp::SecurityLevel::NoAuthNoPriv, snmp::AuthProtocol::Md5, "", snmp::PrivProtocol::Des, "",
     "-v3 -u labnone -l noAuthNoPriv"},
    {"labmd5", snmp::SecurityLevel::AuthNoPriv, snmp::AuthProtocol::Md5, "md5-lab-pass", snmp::PrivProtocol::Des, "",
     "-v3 -u labmd5 -l authNoPriv -a MD5 -A md5-lab-pass"},
    {"labsha", snmp::SecurityLevel::AuthNoPriv, snmp::AuthProtocol::Sha1, "sha-lab-pass", snmp::PrivProtocol::Des, "",
     "-v3 -u labsha -l authNoPriv -a SHA -A sha-lab-pass"},
    {"labsha224", snmp::SecurityLevel::AuthPriv, snmp::AuthProtocol::Sha224, "sha224-lab-pass", snmp::PrivProtocol::Des,
     "des224-lab-pass", "-v3 -u labsha224 -l authPriv -a SHA-224 -A sha224-lab-pass -x DES -X des224-lab-pass"},
    {"labsha256", snmp::SecurityLevel::AuthPriv, snmp::AuthProtocol::Sha256, "sha256-lab-pass",
     snmp::PrivProtocol::Aes128, "aes256-lab-pass",
     "-v3 -u labsha256 -l authPriv -a SHA-256 -A sha256-lab-pass -x AES -X aes256-lab-pass"},
    {"labsha384", snmp::SecurityLevel::AuthPriv, snmp::AuthProtocol::Sha384, "sha384-lab-pass",
     snmp::PrivProtocol::Aes128, "aes384-lab-pass",
     "-v3 -u labsha384 -l authPriv -a SHA-384 -A sha384-lab-pass -x AES -X aes384-lab-pass"},
    {"labsha512", snmp::SecurityLevel::AuthNoPriv, snmp::AuthProtocol::Sha512, "sha512-lab-pass",
     snmp::PrivProtocol::Des, "", "-v3 -u labsha512 -l authNoPriv -a SHA-512 -A sha512-lab-pass"},
    {"labdes", snmp::SecurityLevel::AuthPriv, snmp::AuthProtocol::Sha1, "shades-lab-pass", snmp::PrivProtocol::Des,
     "des-lab-pass", "-v3 -u labdes -l authPriv -a SHA -A shades-lab-pass -x DES -X des-lab-pass"},
};

snmp::Settings v2c()
{
    snmp::Settings settings;
    settings.version = snmp::Version::V2c;
    return settings;
}

snmp::Settings v3(const V3User& user, const char* context = "")
{
    snmp::Settings settings;
    settings.version = snmp::Version::V3;
    settings.user.name = user.name;
    settings.user.level = user.level;
    settings.user.auth = user.auth;
    settings.user.authPassphrase = user.authPass;
    settings.user.priv = user.priv;
    settings.user.privPassphrase = user.privPass;
    settings.user.contextName = context;
    return settings;
}

class MibBrowserVersionsLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        if (netsnmp::ask("snmpget", "-v2c -c mirlon", "1.3.6.1.2.1.1.5.0", lab::kFarAddress).empty())
            FAIL() << "no SNMP agent answers on the far lab host (see /run/sdl-lab/snmpd.log)";
        window.show();
        window.setRetryScheduleForTests({1000ms, 2});
    }

    Rows walk(const char* host, const snmp::Settings& settings, const char* objectId, const char* community = "mirlon")
    {
        dialogs.reset();
        window.setSettings(settings);
        driver.field(CMibBrowserView::kHostId)->setText(QString::fromLatin1(host));
        driver.browse(objectId, community);
        EXPECT_TRUE(driver.waitForEnd(120000));
        return driver.rows();
    }

    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& message : dialogs.messages)
            texts.push_back(message.text);
        return texts;
    }

    RecordingUserDialogs dialogs;
    CMibBrowserView window;
    MibBrowserDriver driver{window};
};

} // namespace

TEST_F(MibBrowserVersionsLab, V2cWalksOfSnmpdShowWhatSnmpbulkwalkShows)
{
    for (const char* group : {"1", "2.1", "4.1"}) {
        SCOPED_TRACE(group);
        const Rows shown = walk(lab::kFarAddress, v2c(), group);
        const Rows expected = netsnmp::named(
            netsnmp::ask("snmpbulkwalk", "-v2c -c mirlon", std::string("1.3.6.1.2.1.") + group, lab::kFarAddress));
        ASSERT_FALSE(expected.empty());
        expectSameMibRows(shown, expected);
        EXPECT_TRUE(dialogs.messages.empty());
    }
    // The whole of MIB-II: the same objects in the same order (their counters move on).
    const Rows all = walk(lab::kFarAddress, v2c(), "");
    const Rows expected = netsnmp::named(netsnmp::ask("snmpbulkwalk", "-v2c -c mirlon", "1.3.6.1.2.1", lab::kFarAddress));
    ASSERT_GT(expected.size(), 100u);
    const auto steady = [](const Rows& rows) {
        std::vector<std::string> names;
        for (const Row& row : rows)
            if (row.first.rfind("25.4.", 0) != 0 && row.first.rfind("25.5.", 0) != 0 && row.first.rfind("25.6.", 0) != 0)
                names.push_back(row.first);
        return names;
    };
    EXPECT_EQ(steady(all), steady(expected));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MibBrowserVersionsLab, V2cWalkOfSnmpsimEqualsSnmpbulkwalkRowForRow)
{
    for (const char* objectId : {"", "2", "2.2.1.2"}) {
        SCOPED_TRACE(objectId);
        const Rows shown = walk(kSnmpsimHost, v2c(), objectId);
        std::string full = std::string("1.3.6.1.2.1") + (*objectId ? "." : "") + objectId;
        const Rows expected
            = netsnmp::named(netsnmp::oneEndOfMibView(netsnmp::ask("snmpbulkwalk", "-v2c -c mirlon", full, kSnmpsimHost)));
        ASSERT_GE(expected.size(), 2u);
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(MibBrowserVersionsLab, AVersion1OnlyCommunityIsWalkedByFallback)
{
    const Rows shown = walk(lab::kFarAddress, v2c(), "1", "onlyone");
    const Rows expected = netsnmp::named(netsnmp::ask("snmpwalk", "-v1 -c onlyone", "1.3.6.1.2.1.1", lab::kFarAddress));
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(netsnmp::ask("snmpget", "-v2c -c onlyone -r 0 -t 1", "1.3.6.1.2.1.1.5.0", lab::kFarAddress).empty())
        << "the community answers version 1 only";
    expectSameMibRows(shown, expected);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MibBrowserVersionsLab, V3WalksAtEveryLevelShowWhatSnmpwalkShows)
{
    for (const V3User& user : kSnmpdUsers) {
        SCOPED_TRACE(user.name);
        const Rows shown = walk(lab::kFarAddress, v3(user), "1");
        const Rows expected = netsnmp::named(netsnmp::ask("snmpwalk", user.netSnmpOptions, "1.3.6.1.2.1.1", lab::kFarAddress));
        ASSERT_FALSE(expected.empty());
        expectSameMibRows(shown, expected);
        EXPECT_TRUE(dialogs.messages.empty()) << (dialogs.messages.empty() ? "" : dialogs.messages[0].text);
        // A single fetch at the same level.
        EXPECT_EQ(walk(lab::kFarAddress, v3(user), "1.5.0"),
                  netsnmp::named(netsnmp::ask("snmpget", user.netSnmpOptions, "1.3.6.1.2.1.1.5.0", lab::kFarAddress)));
    }
}

TEST_F(MibBrowserVersionsLab, V3WalksOfSnmpsimEqualSnmpwalkRowForRow)
{
    const V3User users[] = {
        {"simsha256", snmp::SecurityLevel::AuthPriv, snmp::AuthProtocol::Sha256, "sha256-sim-pass",
         snmp::PrivProtocol::Aes128, "aes-sim-pass",
         "-v3 -n mirlon -u simsha256 -l authPriv -a SHA-256 -A sha256-sim-pass -x AES -X aes-sim-pass"},
        {"simmd5", snmp::SecurityLevel::AuthPriv, snmp::AuthProtocol::Md5, "md5-sim-pass", snmp::PrivProtocol::Des,
         "des-sim-pass", "-v3 -n mirlon -u simmd5 -l authPriv -a MD5 -A md5-sim-pass -x DES -X des-sim-pass"},
    };
    for (const V3User& user : users) {
        SCOPED_TRACE(user.name);
        const Rows shown = walk(kSnmpsimHost, v3(user, "mirlon"), "");
        const Rows expected = netsnmp::named(netsnmp::ask("snmpwalk", user.netSnmpOptions, "1.3.6.1.2.1", kSnmpsimHost));
        ASSERT_GE(expected.size(), 10u);
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(dialogs.messages.empty()) << (dialogs.messages.empty() ? "" : dialogs.messages[0].text);
    }
}

// A wrong user, passphrase or level ends the run with what the agent's report says, long before
// the request's tries would have run out.
TEST_F(MibBrowserVersionsLab, WrongCredentialsEndWithTheirCause)
{
    const V3User& good = kSnmpdUsers[4]; // labsha256, authPriv
    struct Case {
        const char* name;
        snmp::Settings settings;
        std::string message;
    };
    snmp::Settings unknown = v3(good);
    unknown.user.name = "nobody";
    snmp::Settings wrongAuth = v3(good);
    wrongAuth.user.authPassphrase = "not-the-passphrase";
    snmp::Settings wrongLevel = v3(kSnmpdUsers[6]); // labsha512 has no privacy
    wrongLevel.user.level = snmp::SecurityLevel::AuthPriv;
    wrongLevel.user.privPassphrase = "some-priv-pass";
    snmp::Settings wrongProtocol = v3(good);
    wrongProtocol.user.auth = snmp::AuthProtocol::Sha1;
    const Case cases[] = {
        {"unknown user", unknown, "SNMPv3: unknown user name nobody"},
        {"wrong authentication passphrase", wrongAuth, "SNMPv3: wrong digest (authentication passphrase or protocol)"},
        {"wrong authentication protocol", wrongProtocol, "SNMPv3: wrong digest (authentication passphrase or protocol)"},
        {"level the user lacks", wrongLevel, "SNMPv3: unsupported security level for user labsha512"},
    };
    window.setRetryScheduleForTests({20000ms, 0}); // a try waited out would take 20 s
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = Clock::now();
        EXPECT_TRUE(walk(lab::kFarAddress, c.settings, "1").empty());
        EXPECT_LT(Clock::now() - started, 15s) << "the report ends the run; no try is waited out";
        EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
    }
}

// snmpd drops a request it cannot decrypt without a report: the run ends when the request's
// tries are over, naming the privacy settings.
TEST_F(MibBrowserVersionsLab, AWrongPrivacyPassphraseOrProtocolEndsWithAMessage)
{
    snmp::Settings wrongPass = v3(kSnmpdUsers[4]);
    wrongPass.user.privPassphrase = "not-the-privacy-one";
    snmp::Settings wrongProtocol = v3(kSnmpdUsers[4]);
    wrongProtocol.user.priv = snmp::PrivProtocol::Des;
    window.setRetryScheduleForTests({1000ms, 1});
    for (const snmp::Settings& settings : {wrongPass, wrongProtocol}) {
        const auto started = Clock::now();
        EXPECT_TRUE(walk(lab::kFarAddress, settings, "1").empty());
        EXPECT_LT(Clock::now() - started, 10s) << "two tries of a second each, and the discovery";
        EXPECT_EQ(messageTexts(),
                  std::vector<std::string>{"SNMPv3: no answer to an encrypted request (privacy passphrase or protocol)"});
    }
}

// A version 3 walk's result file holds the rows, as a version 1 walk's does, and no passphrase.
TEST_F(MibBrowserVersionsLab, ResultFileKeepsItsLayoutAndNoPassphrase)
{
    const V3User& user = kSnmpdUsers[4];
    const Rows shown = walk(lab::kFarAddress, v3(user), "1.5");
    ASSERT_EQ(shown.size(), 1u);
    TempFolder folder;
    const std::string path = (folder.path() / "walk.mbs").string();
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Save)->trigger();
    // Save writes from a worker: the file is there once the list has settled.
    ASSERT_TRUE(waitUntilListSettled(*window.resultList()));
    std::ifstream in(path);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, shown[0].first + " " + shown[0].second + "\n");
    EXPECT_EQ(saved.find(user.authPass), std::string::npos);
    EXPECT_EQ(saved.find(user.privPass), std::string::npos);
}
