// The Telnet window against a server on 127.0.0.1 that the test runs: connecting with presets
// and through the connect dialog, negotiation and display, typing, and every way a connection ends.
#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/sessions/telnet/CTerminalEdit.h"
#include "device/sessions/telnet/TelnetStreamSplitter.h"
#include "device/sessions/telnet/TerminalDisplay.h"
#include "device/app/CMainFrame.h"
#include "device/shell/window/CommandIds.h"
#include "platform/net/TcpConnection.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/PaintedTexts.h"
#include "tests/support/TelnetTestPeer.h"
#include "tests/support/TempFolder.h"
#include "device/sessions/telnet/CTelnetSessionLog.h"
#include "common/text/LineSplit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each negotiation is three bytes, the escape, a verb and an option, so kDo + option(24) is FF FD
// 18. The four verbs are built from kIac, which therefore has to stay first: objects of one file
// are initialised in the order of their definitions.
const std::string kIac = "\xff";
const std::string kWill = kIac + "\xfb";
const std::string kWont = kIac + "\xfc";
const std::string kDo = kIac + "\xfd";
const std::string kDont = kIac + "\xfe";

// Gives the option as one raw byte, not as digits: option(24) is the single byte 0x18, where
// std::to_string would give the two characters "24".
std::string option(int value)
{
    return std::string(1, static_cast<char>(value));
}

// Holds what the tests share. Peers and windows are locals of the test bodies, so they are gone
// before the recorder in the fixture is.
class TelnetViewTest : public ::testing::Test {
protected:

    // The cast gives null when no label carries the id. The tests use the result unchecked, so a
    // changed id ends in a crash and not in a failed expectation.
    static QLabel* statusLine(QWidget* window)
    {
        return qobject_cast<QLabel*>(findById(window, "controlId", CTelnetView::kStatusLineId));
    }
    static CTerminalEdit* terminal(QWidget* window)
    {
        return qobject_cast<CTerminalEdit*>(findById(window, "controlId", CTelnetView::kTerminalId));
    }
    static QString portText(const TelnetTestPeer& peer) { return QString::number(peer.port()); }
    static QString connectedText(const TelnetTestPeer& peer)
    {
        return QStringLiteral("127.0.0.1:%1 connected").arg(peer.port());
    }
    // Opens the window connected to `peer` and waits until the connection stands.
    static void openConnected(CTelnetView& window, const TelnetTestPeer& peer)
    {
        // The preset has to come before show(): a window shown with an empty preset asks through
        // the connect dialog instead, and nothing here would answer it.
        window.setPreset(QStringLiteral("127.0.0.1"), portText(peer));
        window.show();
        // The two ends learn of the connection at different moments, so both are waited for. A
        // failed ASSERT leaves only this helper, and the calling test still goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.connectionState() == 2 && peer.connected(); }, 5000));
    }
    // Compares everything received since the peer began serving, not just the newest bytes, so
    // expectations grow through a test: "l", then "ls". It returns at the first match, so a
    // surplus byte that arrives later needs a check of its own.
    static bool waitForReceived(const TelnetTestPeer& peer, const std::string& bytes)
    {
        return QTest::qWaitFor([&] { return peer.received() == bytes; }, 5000);
    }

    // Takes the place of the user for message boxes and file dialogs: messages are collected in
    // `messages`, file dialogs are answered from `fileAnswers` and noted in `fileRequests`.
    RecordingUserDialogs dialogs;
};

TEST_F(TelnetViewTest, PresetHostAndPortConnectWithoutTheDialog)
{
    TelnetTestPeer peer;
    CTelnetView window;
    // Attached before show(), so that the very first painting of the status line is recorded too.
    PaintedTexts painted(statusLine(&window));
    window.setPreset(QStringLiteral("127.0.0.1"), portText(peer));
    window.show();
    // The Telnet window may itself be the active modal widget, so only some other one would be the
    // connect dialog.
    EXPECT_EQ(QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == &window, true)
        << "no connect dialog";
    // The test has not yet waited for anything, so the window still shows its starting state. The
    // connect becomes visible only as the waits below run the event loop.
    EXPECT_EQ(statusLine(&window)->text(), QStringLiteral("disconnected"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == connectedText(peer); }, 5000));
    // text() changes at once while painting follows in a later event, so the third painted text
    // gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.texts.size() == 3; }, 2000));
    const std::vector<QString> expected{QStringLiteral("disconnected"),
                                        QStringLiteral("127.0.0.1:%1 connecting...").arg(peer.port()),
                                        connectedText(peer)};
    EXPECT_EQ(painted.texts, expected) << "each shown on the screen, the second while the connect was made";
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TelnetViewTest, OpeningNegotiationIsAnsweredAndOnlyThePromptShows)
{
    // Three requests and the prompt are sent as one stream, so the window has to cut the nine
    // negotiation bytes out and keep the text that follows them.
    TelnetTestPeer peer(kDo + option(24) + kWill + option(1) + kWill + option(3) + "login: ");
    CTelnetView window;
    openConnected(window, peer);
    // The offer to use option 24 is refused with WONT, while options 1 and 3, which the server
    // offers for itself, are accepted with DO. The comparison covers all nine bytes, so the
    // answers must also come in the order of the requests.
    EXPECT_TRUE(waitForReceived(peer, kWont + option(24) + kDo + option(1) + kDo + option(3)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal(&window)->toPlainText() == QStringLiteral("login: "); }, 5000))
        << terminal(&window)->toPlainText().toStdString();
}

TEST_F(TelnetViewTest, EachTypedCharacterIsSentAndNotShown)
{
    TelnetTestPeer peer("$ ");
    CTelnetView window;
    openConnected(window, peer);
    CTerminalEdit* edit = terminal(&window);
    // The prompt has to be there before typing starts, or the final comparison could not tell a
    // late prompt from typed text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->toPlainText() == QStringLiteral("$ "); }, 5000));
    edit->setFocus();

    QTest::keyClick(edit, Qt::Key_L);
    EXPECT_TRUE(waitForReceived(peer, "l"));
    QTest::keyClick(edit, Qt::Key_S);
    EXPECT_TRUE(waitForReceived(peer, "ls"));
    // One key, two bytes: Return goes out as CR LF.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(waitForReceived(peer, "ls\r\n"));
    // The waits above stop at the first match, so a character sent twice could still be on its
    // way. This pause gives it time to arrive before the exact comparison.
    QTest::qWait(50);
    EXPECT_EQ(peer.received(), "ls\r\n") << "each character once";
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("$ ")) << "the server's echo shows typing, not the terminal";
}

TEST_F(TelnetViewTest, BackspaceErasesLocallyAndTheEraseEchoIsAbsorbed)
{
    TelnetTestPeer peer("$ ab");
    CTelnetView window;
    openConnected(window, peer);
    CTerminalEdit* edit = terminal(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->toPlainText() == QStringLiteral("$ ab"); }, 5000));
    // Puts the cursor behind the "b", so that the key acts at the end of the text.
    edit->moveCursor(QTextCursor::End);

    QTest::keyClick(edit, Qt::Key_Backspace);
    // Checked without waiting: the character goes while the key is handled, before the server
    // could have echoed anything.
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("$ a"));
    EXPECT_TRUE(waitForReceived(peer, "\b"));
    peer.send("\b \b"); // what a server echoes for an erased character
    QTest::qWait(100);  // a block of its own: a backspace hides the rest of its block
    peer.send("c");
    // The "c" marks the point where the echo has been dealt with. An echo applied on top of the
    // local erase would take the "a" as well and leave "$ c".
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->toPlainText().endsWith(QLatin1Char('c')); }, 5000));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("$ ac"));
}

TEST_F(TelnetViewTest, ServerCloseEndsInDisconnectedAndTypingThenCloses)
{
    // Counted before the peer and the window exist, so reaching this number again below means that
    // neither has left a thread behind.
    const int threadsBefore = threadCount();
    TelnetTestPeer peer("bye");
    CTelnetView window;
    openConnected(window, peer);
    peer.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == QStringLiteral("disconnected"); }, 5000));
    EXPECT_EQ(window.connectionState(), 0);
    // The window has to close its own end as well: the server's close alone does not make the peer
    // see one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.sawClose(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() == threadsBefore; }, 2000))
        << "the worker ended after reporting once";
    // A close by the server is reported in the status line only. The message box waits for the
    // next key.
    EXPECT_TRUE(dialogs.messages.empty());

    // With the connection gone, a key is not sent anywhere: it brings up the message and then
    // closes the window, with Accepted as its result.
    QTest::keyClick(terminal(&window), Qt::Key_X);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Connection close");
    EXPECT_EQ(dialogs.messages[0].caption, "Close");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(TelnetViewTest, ClosedPortCouldNotConnect)
{
    CTelnetView window;
    // Nothing listens on this port, so the connect fails without a peer. Both preset values are
    // filled in, so no connect dialog comes up.
    window.setPreset(QStringLiteral("127.0.0.1"), QString::number(platform::closedLoopbackPort()));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 5000));
    EXPECT_EQ(dialogs.messages[0].text, "Could not connect");
    // The message may come before the status line changes, so that is waited for too. Only then
    // are the messages counted, which would also show a failure reported twice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == QStringLiteral("disconnected"); }, 5000));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Fills the connect dialog once it is up, then presses a button of it.
void answerConnectDialog(const QString& host, const QString& port, bool connect)
{
    // Has to be called before show(). The connect dialog runs an event loop of its own, and the
    // timer fires in there, when the dialog is the active modal widget. The lambda copies its
    // values, because this function has long returned by then and references to its arguments
    // would dangle.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<CTelnetConnectDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* hostField = qobject_cast<QLineEdit*>(findById(dialog, "controlId", CTelnetConnectDlg::kHostId));
        auto* portField = qobject_cast<QLineEdit*>(findById(dialog, "controlId", CTelnetConnectDlg::kPortId));
        // Each test that goes through this helper also checks what the dialog starts with: the
        // default host and an empty port. A host kept from an earlier run would fail here.
        EXPECT_EQ(hostField->text(), QStringLiteral("192.168.1.1"));
        EXPECT_EQ(portField->text(), QString());
        hostField->setText(host);
        portField->setText(port);
        if (connect)
            qobject_cast<QPushButton*>(findById(dialog, "controlId", CTelnetConnectDlg::kConnectId))->click();
        else
            dialog->reject();
    });
}

TEST_F(TelnetViewTest, ConnectDialogTakesHostAndPort)
{
    TelnetTestPeer peer("hello");
    CTelnetView window;
    // The port is typed with a letter behind it, such as "40123x", and still has to reach port
    // 40123: the digits in front count and the rest is ignored.
    answerConnectDialog(QStringLiteral("127.0.0.1"), portText(peer) + QStringLiteral("x"), true);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == connectedText(peer); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal(&window)->toPlainText() == QStringLiteral("hello"); }, 5000));
}

TEST_F(TelnetViewTest, EmptyPortFieldTriesPortZero)
{
    CTelnetView window;
    // An empty port field is not stopped in the dialog. The connect is tried and fails with the
    // same single message as a closed port.
    answerConnectDialog(QStringLiteral("127.0.0.1"), QString(), true);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 5000));
    EXPECT_EQ(dialogs.messages[0].text, "Could not connect");
    EXPECT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == QStringLiteral("disconnected"); }, 5000));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(TelnetViewTest, CancelledDialogLeavesTheWindowIdleUntilTyping)
{
    const int threadsBefore = threadCount();
    CTelnetView window;
    answerConnectDialog(QStringLiteral("127.0.0.1"), QStringLiteral("23"), false);
    window.show();
    // Leaves time for the dialog to come and go, and for a worker to show up in the thread count
    // if one were started by mistake.
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(threadCount(), threadsBefore) << "no worker";
    EXPECT_TRUE(dialogs.messages.empty());

    // A key in a window that never connected has the same effect as one after the server's close:
    // the message, then the window closes.
    QTest::keyClick(terminal(&window), Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 2000));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Connection close");
}

TEST_F(TelnetViewTest, ClosingJoinsTheWorkerAndARunAgainConnectsAfresh)
{
    const int threadsBefore = threadCount();
    TelnetTestPeer peer("first");
    CTelnetView window;
    openConnected(window, peer);
    // Closing works within the call: the next line finds the window hidden without the event loop
    // having run.
    window.commandAction(CommandId::Ok)->trigger();
    EXPECT_FALSE(window.isVisible());
    // The one thread allowed on top leaves room for the test's own peer, which may not have
    // finished yet. The exact count is awaited only after the peer has seen the close.
    EXPECT_LE(threadCount(), threadsBefore + 1) << "the worker was joined before the window closed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.sawClose(); }, 2000)) << "the socket was shut";
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() == threadsBefore; }, 2000));

    peer.serveAgain("second");
    openConnected(window, peer);
    // The whole text is compared, so "first" from the earlier run must have been cleared when the
    // same window object was opened again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal(&window)->toPlainText() == QStringLiteral("second"); }, 5000))
        << terminal(&window)->toPlainText().toStdString();
    window.commandAction(CommandId::Ok)->trigger();
}

TEST_F(TelnetViewTest, ARunWithTheDialogCancelledShowsNoEarlierStatus)
{
    TelnetTestPeer peer("first");
    CTelnetView window;
    openConnected(window, peer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return statusLine(&window)->text() == connectedText(peer); }, 5000));
    window.commandAction(CommandId::Ok)->trigger();

    // Clearing the preset of the first run makes the window ask through the dialog again, which is
    // then cancelled.
    window.setPreset(QString(), QString());
    answerConnectDialog(QStringLiteral("127.0.0.1"), portText(peer), false);
    window.show();
    // Read straight after show(): an empty line, neither "connected" from the first run nor
    // "disconnected", because this run has tried nothing.
    EXPECT_EQ(statusLine(&window)->text(), QString());
    window.commandAction(CommandId::Ok)->trigger();
}

TEST_F(TelnetViewTest, DestroyingAConnectedWindowLeavesNoThread)
{
    const int threadsBefore = threadCount();
    // Stands outside the inner block so that it outlives the window and can tell whether the
    // connection was closed by the destructor.
    TelnetTestPeer peer;
    {
        CTelnetView window;
        openConnected(window, peer);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.sawClose(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return threadCount() == threadsBefore; }, 2000));
    QTest::qWait(20); // calls queued for the gone window are dropped
}

TEST_F(TelnetViewTest, LargeTextShowsExactlyWhatTheRulesGive)
{
    std::string stream;
    for (int line = 0; stream.size() < 60000; ++line)
        stream += "line " + std::to_string(line) + std::string(60 + line % 30, '.') + "\r\n";
    TelnetTestPeer peer(stream);
    CTelnetView window;
    openConnected(window, peer);

    // The expected text comes from the same two classes, fed with the whole stream in one call.
    // The window gets it in whatever pieces the socket delivers, so equality also shows that the
    // cuts between pieces leave no trace.
    TelnetStreamSplitter splitter;
    TerminalDisplay display;
    QString expected = QString::fromStdString(display.show(splitter.split(stream).displayText));
    // The display output ends lines with CR LF, while toPlainText() gives one "\n" between blocks.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    CTerminalEdit* edit = terminal(&window);
    // characterCount() includes the closing paragraph separator that toPlainText() leaves out,
    // hence the one added: "ab" counts as 3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->document()->characterCount() >= expected.size() + 1; }, 10000));
    // Compared inside EXPECT_TRUE, so a failure does not print both long texts.
    EXPECT_TRUE(edit->toPlainText() == expected);
}

TEST_F(TelnetViewTest, TheScrollBackKeepsTheNewestLinesOnly)
{
    constexpr int kLines = CTerminalEdit::kScrollBackLines + 500;
    std::string stream;
    for (int line = 0; line < kLines; ++line)
        stream += "line " + std::to_string(line) + "\r\n";
    TelnetTestPeer peer(stream);
    CTelnetView window;
    openConnected(window, peer);

    CTerminalEdit* edit = terminal(&window);
    const QString last = QStringLiteral("line %1").arg(kLines - 1);
    // The last line carries the highest number, so finding it means that all the lines before it
    // have gone through the terminal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->toPlainText().contains(last); }, 10000));
    const QTextDocument* text = edit->document();
    EXPECT_LE(text->blockCount(), CTerminalEdit::kScrollBackLines);
    EXPECT_EQ(text->firstBlock().text(), QStringLiteral("line %1").arg(kLines - CTerminalEdit::kScrollBackLines + 1))
        << "the oldest lines go first, the newest stay";
}

TEST(TelnetMenu, TheMenuItemOpensTheTelnetWindowWithItsDialog)
{
    RecordingUserDialogs dialogs;
    CMainFrame frame;
    frame.show();
    int dialogOwnerTemplate = 0;
    bool viewClosed = false;
    // Whatever is modal next: first the connect dialog (cancelled), then the idle Telnet window.
    QTimer driver;
    // openTool() returns only after the tool has closed, so the answers have to come from a timer
    // that ticks in the nested event loops. Each tick handles at most one window. The connect
    // dialog lies over the Telnet window and is the active one first; once it is rejected, a later
    // tick finds the view.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<CTelnetConnectDlg*>(modal)) {
            EXPECT_EQ(dialog->property("templateId").toInt(), CTelnetConnectDlg::kTemplateId);
            dialogOwnerTemplate = dialog->parentWidget()->property("templateId").toInt();
            dialog->reject();
        } else if (auto* view = qobject_cast<CTelnetView*>(modal)) {
            view->commandAction(CommandId::Ok)->trigger();
            viewClosed = true;
        }
    });
    driver.start(10);
    frame.openTool(CommandId::Telnet);
    driver.stop();
    EXPECT_EQ(dialogOwnerTemplate, CTelnetView::kTemplateId) << "the dialog came up over the Telnet window";
    EXPECT_TRUE(viewClosed);
}

} // namespace

TEST_F(TelnetViewTest, TheSessionLogStampsEachLineAndEndsWithStopLog)
{
    TempFolder folder;
    const std::string path = folder.file("stamped.log");
    TelnetTestPeer peer;
    CTelnetView window;
    openConnected(window, peer);
    ASSERT_NE(actionById(window, CommandId::StopLog), nullptr);
    // Stop is available only while a log runs.
    EXPECT_FALSE(actionById(window, CommandId::StopLog)->isEnabled());
    // The stamps are switched on before the log starts, so that its first line already carries
    // one.
    actionById(window, CommandId::LogTimeStamps)->trigger();
    // The answer is queued before the action is triggered, because the file dialog takes it during
    // that call.
    dialogs.fileAnswers.push_back(path);
    actionById(window, CommandId::LogSession)->trigger();
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].defaultExtension, "log");
    EXPECT_EQ(dialogs.fileRequests[0].initialName.rfind("telnet-127.0.0.1-" + std::to_string(peer.port()) + "-", 0), 0u);
    // The second line carries escape sequences for bold. The log is expected to hold the bare text
    // "bold line".
    ASSERT_TRUE(peer.send("first\r\n\x1b[1mbold\x1b[0m line\r\n"));
    // The file is read while the log is still open, so both lines have to reach the disk without
    // the stop that follows.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::string logged = readBytes(path);
        return std::count(logged.begin(), logged.end(), '\n') == 2;
    }, 5000));
    actionById(window, CommandId::StopLog)->trigger();
    ASSERT_TRUE(peer.send("after the log\r\n"));
    // Waits until the terminal shows the text. Read any earlier, a log without it would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal(&window)->toPlainText().contains(QStringLiteral("after the log")); }, 5000));
    // Has to outlive `lines`, whose string views point into it.
    const std::string logged = readBytes(path);
    // "12:34:56.789 first" and "12:34:56.789 bold line": a stamp of 13 characters before each.
    const std::vector<std::string_view> lines = texts::splitLines(logged);
    ASSERT_EQ(lines.size(), 2u) << logged;
    EXPECT_EQ(lines[0].substr(13), "first");
    EXPECT_EQ(lines[1].substr(13), "bold line");
    EXPECT_EQ(lines[0][2], ':');
    // A cancelled dialog starts no log.
    dialogs.fileAnswers.push_back(std::nullopt);
    actionById(window, CommandId::LogSession)->trigger();
    EXPECT_FALSE(window.sessionLog().logging());
}
