// The Telnet window against a real server: GNU inetutils telnetd running a shell on the far lab
// host, under socat, whose hex dump of both directions shows what the window really answered.
#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/sessions/telnet/CTerminalEdit.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/PaintedTexts.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/TelnetTestPeer.h"
#include "tests/support/TempFolder.h"
#include "device/sessions/telnet/CTelnetSessionLog.h"
#include "device/shell/window/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kIac = 255, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kSb = 250, kSe = 240;

// What socat's hex dump says went each way: ">" from the client to telnetd, "<" back.
struct Traffic {
    std::string toServer;
    std::string toClient;
};

std::string telnetdLogPath()
{
    const char* runDir = std::getenv("SONDEL_LAB_RUN_DIR");
    return std::string(runDir ? runDir : "/run/sdl-lab") + "/telnetd.log";
}

std::streamoff fileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// Reads the dump from `offset` on: a record line "> 2026/... length=N from=A to=B" (or "<"),
// then its bytes as hex pairs on the lines that start with a blank.
Traffic readTraffic(const std::string& path, std::streamoff offset)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    Traffic traffic;
    std::string* direction = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("> ", 0) == 0 && line.find("length=") != std::string::npos)
            direction = &traffic.toServer;
        else if (line.rfind("< ", 0) == 0 && line.find("length=") != std::string::npos)
            direction = &traffic.toClient;
        else if (!line.empty() && line[0] == ' ' && direction) {
            std::istringstream hex(line);
            std::string pair;
            while (hex >> pair)
                direction->push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
        } else
            direction = nullptr;
    }
    return traffic;
}

struct Command {
    unsigned char verb;
    unsigned char option;
    bool operator==(const Command&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Command& command)
{
    return out << int(command.verb) << '/' << int(command.option);
}

// The negotiation commands in a Telnet stream, in order (IAC IAC and subnegotiations skipped).
std::vector<Command> negotiationCommands(const std::string& stream)
{
    std::vector<Command> commands;
    for (std::size_t at = 0; at + 1 < stream.size(); ++at) {
        if (static_cast<unsigned char>(stream[at]) != kIac)
            continue;
        const auto next = static_cast<unsigned char>(stream[at + 1]);
        if (next >= kWill && next <= kDont && at + 2 < stream.size()) {
            commands.push_back({next, static_cast<unsigned char>(stream[at + 2])});
            at += 2;
        } else if (next == kSb) {
            while (at + 1 < stream.size()
                   && !(static_cast<unsigned char>(stream[at]) == kIac && static_cast<unsigned char>(stream[at + 1]) == kSe))
                ++at;
            ++at;
        } else {
            ++at;
        }
    }
    return commands;
}

// The terminal's answer table: it takes echo (1) and suppress-go-ahead (3), refuses the rest.
Command expectedAnswer(const Command& received)
{
    const bool taken = received.option == 1 || received.option == 3;
    switch (received.verb) {
    case kWill: return {taken ? kDo : kDont, received.option};
    case kWont: return {kDont, received.option};
    case kDo: return {taken ? kWill : kWont, received.option};
    default: return {kWont, received.option};
    }
}

class TelnetLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
    }

    static QLabel* statusLine(QWidget* window)
    {
        return qobject_cast<QLabel*>(findById(window, "controlId", CTelnetView::kStatusLineId));
    }
    static CTerminalEdit* terminal(QWidget* window)
    {
        return qobject_cast<CTerminalEdit*>(findById(window, "controlId", CTelnetView::kTerminalId));
    }
    static bool hasLine(CTerminalEdit* edit, const QString& wanted)
    {
        return edit->toPlainText().split(QLatin1Char('\n')).contains(wanted);
    }

    RecordingUserDialogs dialogs;
};

TEST_F(TelnetLab, ShellSessionWithARealTelnetd)
{
    const std::string log = telnetdLogPath();
    const std::streamoff logStart = fileSize(log);
    const QString server = QStringLiteral("%1:23").arg(QLatin1String(lab::kFarName));

    CTelnetView window;
    PaintedTexts painted(statusLine(&window));
    window.setPreset(QLatin1String(lab::kFarName), QStringLiteral("23"));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == server + " connected"; }, 10000))
        << statusLine(&window)->text().toStdString();
    EXPECT_EQ(painted.texts.front(), QStringLiteral("disconnected"));
    EXPECT_NE(std::find(painted.texts.begin(), painted.texts.end(), server + " connecting..."), painted.texts.end());

    // The shell's prompt, once telnetd has its answers and started the shell.
    CTerminalEdit* edit = terminal(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->toPlainText().endsWith(QStringLiteral("# ")); }, 10000))
        << edit->toPlainText().toStdString();

    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("echo lab-ok"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasLine(edit, QStringLiteral("lab-ok")); }, 10000))
        << edit->toPlainText().toStdString();

    QTest::keyClicks(edit, QStringLiteral("exit"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == QStringLiteral("disconnected"); }, 10000));
    EXPECT_EQ(window.connectionState(), 0);
    EXPECT_TRUE(dialogs.messages.empty());

    // What telnetd received: every option it opened with answered by the table, in order.
    Traffic traffic;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            traffic = readTraffic(log, logStart);
            return traffic.toServer.find("exit\r\n") != std::string::npos;
        },
        5000))
        << "no dump of the session in " << log;
    const std::vector<Command> offered = negotiationCommands(traffic.toClient);
    std::set<int> offeredOptions;
    std::vector<Command> expected;
    for (const Command& command : offered) {
        offeredOptions.insert(command.option);
        expected.push_back(expectedAnswer(command));
    }
    for (const int option : {24, 32, 35, 36, 37, 38, 39, 1, 3})
        EXPECT_TRUE(offeredOptions.count(option)) << "telnetd opened with option " << option;
    EXPECT_EQ(negotiationCommands(traffic.toServer), expected);
    EXPECT_NE(traffic.toServer.find("echo lab-ok\r\n"), std::string::npos);
}

TEST_F(TelnetLab, IPv6HostsConnectAndShowTheShellsPrompt)
{
    for (const char* host : {lab::kFarAddress6, lab::kFarName6, "[2001:db8:3::10]"}) {
        SCOPED_TRACE(host);
        const QString server = QStringLiteral("%1:23").arg(QLatin1String(host));
        CTelnetView window;
        window.setPreset(QLatin1String(host), QStringLiteral("23"));
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == server + " connected"; }, 10000))
            << statusLine(&window)->text().toStdString();
        CTerminalEdit* edit = terminal(&window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->toPlainText().endsWith(QStringLiteral("# ")); }, 10000))
            << edit->toPlainText().toStdString();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("exit"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == QStringLiteral("disconnected"); }, 10000));
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

TEST_F(TelnetLab, ClosedPortCouldNotConnect)
{
    CTelnetView window;
    window.setPreset(QLatin1String(lab::kFarAddress), QStringLiteral("24"));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 10000));
    EXPECT_EQ(dialogs.messages[0].text, "Could not connect");
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == QStringLiteral("disconnected"); }, 5000));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(TelnetLab, EmptyPortFieldTriesPortZeroAndFailsTheSameWay)
{
    CTelnetView window;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CTelnetConnectDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        qobject_cast<QLineEdit*>(findById(dialog, "controlId", CTelnetConnectDlg::kHostId))
            ->setText(QLatin1String(lab::kFarName));
        qobject_cast<QPushButton*>(findById(dialog, "controlId", CTelnetConnectDlg::kConnectId))->click();
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 10000));
    EXPECT_EQ(dialogs.messages[0].text, "Could not connect");
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == QStringLiteral("disconnected"); }, 5000));
}

} // namespace

namespace {

// A long session from a peer on the lab client's own loopback: 20,000 short lines in colour, each
// with a title sequence and a cursor move, and a negotiation at the start.
std::string longSession()
{
    std::string sent = "\xff\xfb\x01\xff\xfb\x03";
    for (int i = 1; i <= 20000; ++i) {
        sent += "\x1b]0;title " + std::to_string(i) + "\x07\x1b[1;3" + std::to_string(i % 8) + "mline " +
                std::to_string(i) + "\x1b[0m\x1b[K end\r\n";
    }
    return sent;
}

} // namespace

TEST_F(TelnetLab, ALongSessionIsLoggedWholeAsPrintableLinesAndAsRawBytes)
{
    const std::string sent = longSession();
    std::string printable;
    for (int i = 1; i <= 20000; ++i)
        printable += "line " + std::to_string(i) + " end\n";
    TempFolder folder;
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw bytes" : "printable text");
        const std::string path = folder.file(raw ? "raw.log" : "printable.log");
        const std::string& expected = raw ? sent : printable;
        TelnetTestPeer peer;
        {
            CTelnetView window;
            window.setPreset(QStringLiteral("127.0.0.1"), QString::number(peer.port()));
            window.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.connectionState() == 2 && peer.connected(); }, 10000));
            actionById(window, raw ? CommandId::LogRaw : CommandId::LogPrintable)->trigger();
            dialogs.fileAnswers.push_back(path);
            actionById(window, CommandId::LogSession)->trigger();
            ASSERT_TRUE(window.sessionLog().logging());
            ASSERT_TRUE(peer.send(sent));
            // Written as it comes: the whole file is there while the session still runs.
            EXPECT_TRUE(QTest::qWaitFor([&] { return readBytes(path).size() >= expected.size(); }, 60000));
            window.close();
        }
        const std::string logged = readBytes(path);
        EXPECT_TRUE(logged == expected) << logged.size() << " bytes logged of " << expected.size();
        if (!raw) {
            EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 20000);
            EXPECT_EQ(logged.find('\x1b'), std::string::npos);
        }
    }
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].initialName.rfind("telnet-127.0.0.1-", 0), 0u);
}
