// sondel-cli's mib in versions 2c and 3 against net-snmp's snmpd on the far lab host
// (tests/lab/peers.d/snmpd.sh): every walk row for row what snmpbulkwalk -v2c or snmpwalk -v3
// shows with the same credentials; a failure the agent reports is the run's error, with the
// MIB browser's message; no passphrase shows anywhere.
#include "tests/lab/LabGuard.h"
#include "tests/lab/MibRowsCompare.h"
#include "tests/support/LabTopology.h"
#include "tests/support/NetSnmpClient.h"
#include "tests/support/TempFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

constexpr int kRunLimitMs = 120000;

struct CliRun {
    int status = -1; // -1: did not end in time or crashed
    std::string out;
    std::string err;
    Rows rows;
    QJsonObject summary;
};

struct Passphrases {
    const char* auth = nullptr; // nullptr: not in the environment
    const char* priv = nullptr;
};

// sondel-cli mib with `arguments` and the passphrases in its environment; `program` runs it
// (setsid: without a controlling terminal).
CliRun runMib(const QStringList& arguments, Passphrases passphrases = {}, const QString& program = {})
{
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SONDEL_SNMP_AUTH_PASSPHRASE"));
    environment.remove(QStringLiteral("SONDEL_SNMP_PRIV_PASSPHRASE"));
    environment.remove(QStringLiteral("SONDEL_SNMP_COMMUNITY"));
    if (passphrases.auth)
        environment.insert(QStringLiteral("SONDEL_SNMP_AUTH_PASSPHRASE"), QString::fromLatin1(passphrases.auth));
    if (passphrases.priv)
        environment.insert(QStringLiteral("SONDEL_SNMP_PRIV_PASSPHRASE"), QString::fromLatin1(passphrases.priv));
    cli.setProcessEnvironment(environment);
    QStringList all{QStringLiteral("mib")};
    all << arguments << QStringLiteral("--format") << QStringLiteral("jsonl");
    if (program.isEmpty()) {
        cli.start(QStringLiteral(SONDEL_CLI_PROGRAM), all);
    } else {
        all.prepend(QStringLiteral(SONDEL_CLI_PROGRAM));
        cli.start(program, all);
    }
    CliRun run;
    if (!cli.waitForFinished(kRunLimitMs))
        return run;
    if (cli.exitStatus() == QProcess::NormalExit)
        run.status = cli.exitCode();
    run.out = cli.readAllStandardOutput().toStdString();
    run.err = cli.readAllStandardError().toStdString();
    for (const QByteArray& line : QByteArray::fromStdString(run.out).split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("type")).toString() == QStringLiteral("row"))
            run.rows.emplace_back(object.value(QStringLiteral("oid")).toString().toStdString(),
                                  object.value(QStringLiteral("value")).toString().toStdString());
        else
            run.summary = object;
    }
    return run;
}

std::string summaryText(const CliRun& run, const char* key)
{
    return run.summary.value(QString::fromLatin1(key)).toString().toStdString();
}

struct V3User {
    const char* name;
    const char* auth;
    const char* authPass;
    const char* priv;
    const char* privPass;
};

// Two of the agent's authPriv users: SHA-256 with AES and SHA-224 with DES.
constexpr V3User kUsers[] = {
    {"labsha256", "SHA-256", "sha256-lab-pass", "AES", "aes256-lab-pass"},
    {"labsha224", "SHA-224", "sha224-lab-pass", "DES", "des224-lab-pass"},
};

QStringList v3Options(const V3User& user)
{
    return {QStringLiteral("-v"), QStringLiteral("3"), QStringLiteral("-u"), QString::fromLatin1(user.name),
            QStringLiteral("-l"), QStringLiteral("authPriv"), QStringLiteral("-a"), QString::fromLatin1(user.auth),
            QStringLiteral("-x"), QString::fromLatin1(user.priv)};
}

std::string netSnmpOptions(const V3User& user)
{
    return std::string("-v3 -u ") + user.name + " -l authPriv -a " + user.auth + " -A " + user.authPass + " -x " +
           user.priv + " -X " + user.privPass;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliMibVersionsLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        if (netsnmp::ask("snmpget", "-v2c -c mirlon", "1.3.6.1.2.1.1.5.0", lab::kFarAddress).empty())
            FAIL() << "no SNMP agent answers on the far lab host (see /run/sdl-lab/snmpd.log)";
    }
};

} // namespace

TEST_F(CliMibVersionsLab, V2cWalksAreWhatSnmpbulkwalkShows)
{
    for (const char* group : {"1", "2.1", "4.1"}) {
        SCOPED_TRACE(group);
        const CliRun run = runMib({QStringLiteral("walk"), QString::fromLatin1(lab::kFarAddress), QString::fromLatin1(group),
                                   QStringLiteral("--snmp-version"), QStringLiteral("2c")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(summaryText(run, "end"), "done");
        const Rows expected = netsnmp::named(
            netsnmp::ask("snmpbulkwalk", "-v2c -c mirlon", std::string("1.3.6.1.2.1.") + group, lab::kFarAddress));
        ASSERT_FALSE(expected.empty());
        expectSameMibRows(run.rows, expected);
        EXPECT_EQ(run.summary.value(QStringLiteral("rows")).toInt(), static_cast<int>(expected.size()));
    }
}

TEST_F(CliMibVersionsLab, V3AuthPrivWalksAreWhatSnmpwalkShowsAndNoPassphraseShows)
{
    for (const V3User& user : kUsers) {
        SCOPED_TRACE(user.name);
        TempFolder folder;
        const std::string path = (folder.path() / "walk.mbs").string();
        QStringList arguments{QStringLiteral("walk"), QString::fromLatin1(lab::kFarAddress), QStringLiteral("1")};
        arguments << v3Options(user) << QStringLiteral("-o") << QString::fromStdString(path);
        const CliRun run = runMib(arguments, {user.authPass, user.privPass});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(summaryText(run, "end"), "done");
        const Rows expected = netsnmp::named(netsnmp::ask("snmpwalk", netSnmpOptions(user), "1.3.6.1.2.1.1", lab::kFarAddress));
        ASSERT_FALSE(expected.empty());
        expectSameMibRows(run.rows, expected);
        const std::string saved = fileText(path);
        EXPECT_FALSE(saved.empty());
        for (const std::string& text : {run.out, run.err, saved}) {
            EXPECT_EQ(text.find(user.authPass), std::string::npos);
            EXPECT_EQ(text.find(user.privPass), std::string::npos);
        }
        // A single fetch at the same level.
        const CliRun get = runMib(QStringList{QStringLiteral("get"), QString::fromLatin1(lab::kFarAddress),
                                              QStringLiteral("1.5.0")} + v3Options(user),
                                  {user.authPass, user.privPass});
        EXPECT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(get.rows, netsnmp::named(netsnmp::ask("snmpget", netSnmpOptions(user), "1.3.6.1.2.1.1.5.0", lab::kFarAddress)));
    }
}

// What the agent reports ends the run as a remote error: exit status 1, the summary's error and
// one line on standard error, each the MIB browser's message.
TEST_F(CliMibVersionsLab, ReportedFailuresAreTheRunsErrorWithTheWindowsMessage)
{
    const V3User& good = kUsers[0];
    struct Case {
        const char* what;
        QStringList options;
        Passphrases passphrases;
        std::string message;
    };
    QStringList unknown = v3Options(good);
    unknown[3] = QStringLiteral("nobody");
    QStringList wrongProtocol = v3Options(good);
    wrongProtocol[7] = QStringLiteral("SHA");
    const Case cases[] = {
        {"wrong authentication passphrase", v3Options(good), {"not-the-passphrase", good.privPass},
         "SNMPv3: wrong digest (authentication passphrase or protocol)"},
        {"wrong authentication protocol", wrongProtocol, {good.authPass, good.privPass},
         "SNMPv3: wrong digest (authentication passphrase or protocol)"},
        {"unknown user", unknown, {good.authPass, good.privPass}, "SNMPv3: unknown user name nobody"},
        {"level the user lacks",
         {QStringLiteral("-v"), QStringLiteral("3"), QStringLiteral("-u"), QStringLiteral("labsha512"), QStringLiteral("-l"),
          QStringLiteral("authPriv"), QStringLiteral("-a"), QStringLiteral("SHA-512")},
         {"sha512-lab-pass", "some-priv-pass"},
         "SNMPv3: unsupported security level for user labsha512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run =
            runMib(QStringList{QStringLiteral("walk"), QString::fromLatin1(lab::kFarAddress), QStringLiteral("1")} + c.options,
                   c.passphrases);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(run.rows.empty());
        EXPECT_EQ(summaryText(run, "end"), "error");
        EXPECT_EQ(summaryText(run, "error"), c.message);
        EXPECT_EQ(run.err, "sondel-cli: mib: " + c.message + "\n");
        EXPECT_EQ(run.out.find(c.passphrases.auth), std::string::npos);
    }
}

// Without the passphrase in the environment and without a terminal to ask on, nothing is sent.
TEST_F(CliMibVersionsLab, AMissingPassphraseIsBadUsage)
{
    const V3User& user = kUsers[0];
    const CliRun run = runMib(QStringList{QStringLiteral("walk"), QString::fromLatin1(lab::kFarAddress)} + v3Options(user),
                              {user.authPass, nullptr}, QStringLiteral("setsid"));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "sondel-cli: mib: no privacy passphrase for labsha256: set SONDEL_SNMP_PRIV_PASSPHRASE or run on a "
                       "terminal\n");
    EXPECT_TRUE(run.rows.empty());
}
