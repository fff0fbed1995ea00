// The FTP browser against a scripted server on loopback and a local folder of the test's own:
// connect through the logon dialog, both lists, walking folders on both sides, downloads and
// uploads of the clicked row, names from the server that would leave the local folder (over
// plain FTP and TLS), and a window that stays usable while the server keeps it waiting.
#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/EventLoopWait.h"
#include "tests/gui/MenuOpensTool.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

using Answer = ScriptedFtpServer::Answer;

namespace {

// Drives a real browser window with clicks, keys, typed text and its command actions, while a
// scripted server turns each command it receives into an Answer. Results are read back from the
// two lists, the status line, the recorded message boxes, the commands the server saw and the
// files in a temporary folder. Most tests fill the shared file table, start a server on its
// script, connect through the logon dialog, click a row, trigger a command and wait until the
// window is idle. Whatever answers a modal dialog is queued before the action that opens it,
// because that action does not return until the dialog is closed. The logon dialog is also tested
// without the browser.
QStringList namesOf(const CReportList* list)
{
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row)
        names << list->rowTexts(row).value(0);
    return names;
}

// Finds the first row whose first column equals the name and clicks its middle. A name that is not
// listed records a failure but does not stop the test, so later checks may fail as a consequence.
void clickRow(CReportList* list, const QString& name, bool twice = false)
{
    for (int row = 0; row < list->rowCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        if (item->text(0) != name)
            continue;
        const QPoint where = list->visualItemRect(item).center();
        // visualItemRect() gives viewport coordinates and the viewport is what receives the mouse,
        // so the event goes there and not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
        // A user's double-click begins with a plain click, which has selected the row by now.
        if (twice)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
        return;
    }
    ADD_FAILURE() << "no row " << name.toStdString();
}

class FtpViewTest : public ::testing::Test {
protected:
    // The start of each test: the server's root holds the folder pub and the file readme.txt, the
    // local folder holds the folder sub and the file local.txt. Row counts and name lists below
    // rest on these four entries.
    FtpViewTest()
    {
        files.folders.insert("/pub");
        files.files["/readme.txt"] = "read me\r\n";
        // The length is given because the content starts with a NUL; taken as a C string it would
        // be empty.
        files.files["/pub/data.bin"] = std::string("\0\1\2\3", 4);
        std::filesystem::create_directory(local.path() / "sub");
        writeBytes(local.file("local.txt"), "from the device");
        // Keeps the lists and transfers inside the temporary folder. The root ends in a slash, as
        // the directories the tests compare it with do.
        view.setLocalRootForTests(QString::fromStdString(local.path().string() + "/"));
    }

    // Answers the logon dialog with `host`, user and password, and waits for the connect to end.
    // `security` unset leaves the dialog's choice as it stands.
    bool connectWith(ScriptedFtpServer& server, const QString& host = QStringLiteral("127.0.0.1"),
                     int commandId = CFtpView::kConnectCommand,
                     std::optional<CFtpClient::TlsMode> security = std::nullopt)
    {
        // The scripted server listens on a port of its own, so the window has to be told it before
        // the connect starts.
        view.setServerPortForTests(server.port());
        view.show();
        // Queued before the trigger: the logon dialog runs its own event loop, and the timer fires
        // in there, when the dialog is the active modal widget. Host and security are captured by
        // value.
        QTimer::singleShot(0, [host, security] {
            auto* logon = qobject_cast<CFtpLogonDlg*>(QApplication::activeModalWidget());
            // Returns from this lambda alone. If another dialog were active, nobody would answer
            // it from here.
            ASSERT_NE(logon, nullptr);
            WindowDriver driver(*logon);
            driver.enterText(CFtpLogonDlg::kHostId, host);
            // Uses the mode's number as the entry's index, so the drop-down must list its entries
            // in the order of TlsMode.
            if (security)
                driver.control<QComboBox>(CFtpLogonDlg::kSecurityId)->setCurrentIndex(static_cast<int>(*security));
            driver.enterText(CFtpLogonDlg::kUserId, QStringLiteral("user"));
            driver.enterText(CFtpLogonDlg::kPasswordId, QStringLiteral("secret"));
            driver.click(CFtpLogonDlg::kOkId);
        });
        // Usually Connect, but any command that opens the logon dialog will do; Download does so
        // after a lost connection.
        view.commandAction(commandId)->trigger();
        // True means that the work has ended, not that the logon succeeded: a server that refuses
        // the user gives true as well. Tests tell the two apart by messages, lists and the status
        // line.
        return waitUntilIdle();
    }
    // Runs the event loop while the worker is busy, for ten seconds at most.
    bool waitUntilIdle() { return waitInEventLoop([&] { return !view.isBusy(); }, 10000); }
    // Triggers a command and waits for its end. The assertion leaves this helper only, so a
    // timeout is reported while the test goes on.
    void command(int commandId)
    {
        view.commandAction(commandId)->trigger();
        ASSERT_TRUE(waitUntilIdle());
    }
    QString text(int controlId) { return WindowDriver(view).edit(controlId)->text(); }

    FakeResolver resolver; // nothing here asks DNS
    RecordingUserDialogs dialogs;
    TempFolder local;
    FtpTestFiles files;
    // Declared last, so it is destroyed first, while the resolver, the dialog recorder and the
    // local folder it may still use exist.
    CFtpView view;
};

} // namespace

TEST_F(FtpViewTest, OpensWithItsControlsAndNothingListed)
{
    view.show();
    EXPECT_EQ(view.property("templateId").toInt(), CFtpView::kTemplateId);
    QStringList remoteHeaders;
    QStringList localHeaders;
    for (int column = 0; column < 3; ++column) {
        remoteHeaders << view.remoteList()->headerItem()->text(column);
        localHeaders << view.localList()->headerItem()->text(column);
    }
    EXPECT_EQ(remoteHeaders, (QStringList{"Name  Remote", "Size", "Modified"}));
    EXPECT_EQ(localHeaders, (QStringList{"Name  Local", "Size", "Modified"}));
    WindowDriver driver(view);
    EXPECT_FALSE(driver.control<QRadioButton>(CFtpView::kAsciiId)->isChecked());
    // The download tests that touch no radio button rely on this default.
    EXPECT_TRUE(driver.control<QRadioButton>(CFtpView::kBinaryId)->isChecked()) << "transfers are binary by default";
    EXPECT_EQ(driver.control<QRadioButton>(CFtpView::kBinaryId)->text(), QStringLiteral("Binär"));
    EXPECT_EQ(driver.control<QLabel>(CFtpView::kLocalLabelId)->text(), QStringLiteral("Local:"));
    auto* actions = driver.control<QComboBox>(CFtpView::kActionListId);
    ASSERT_NE(actions, nullptr);
    QStringList entries;
    for (int i = 0; i < actions->count(); ++i)
        entries << actions->itemText(i);
    // The order counts as well as the words: another test chooses Upload File by its index, 2.
    EXPECT_EQ(entries, (QStringList{"Connect", "Close", "Upload File", "Download File", "CWD Remote"}));
    for (int id : {CFtpView::kConnectCommand, CFtpView::kDisconnectCommand, CFtpView::kUploadCommand,
                   CFtpView::kDownloadCommand})
        EXPECT_NE(view.commandAction(id), nullptr) << id;
    EXPECT_EQ(view.remoteList()->rowCount(), 0);
    EXPECT_EQ(view.localList()->rowCount(), 0);
}

TEST_F(FtpViewTest, ConnectListsTheServersFolderAndTheLocalOne)
{
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectWith(server));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(text(CFtpView::kStatusId), QStringLiteral("230 logged on (active mode)"));
    EXPECT_EQ(text(CFtpView::kRemoteDirectoryId), QStringLiteral("/"));
    EXPECT_EQ(namesOf(view.remoteList()), (QStringList{"pub", "readme.txt"}));
    // "read me" is 7 bytes, and the line end adds 2, which makes 9.
    EXPECT_EQ(view.remoteList()->rowTexts(1), (QStringList{"readme.txt", "9", "Mar 14 09:26"}));
    EXPECT_EQ(namesOf(view.localList()), (QStringList{"local.txt", "sub"})) << "no \"..\" in the local root";
    // local.txt holds 15 bytes. A size below 1024 is shown as a single blank, not as a number.
    EXPECT_EQ(view.localList()->rowTexts(0).value(1), QStringLiteral(" ")) << "below 1024 bytes";
    const std::vector<std::string> commands = server.commands();
    // Stops here on a short log, since the checks below index into it.
    ASSERT_GE(commands.size(), 7u);
    // "TLS when offered" by default: this server offers none, so the logon goes on plain.
    EXPECT_EQ(commands[0], "AUTH TLS");
    EXPECT_EQ(commands[1], "USER user");
    EXPECT_EQ(commands[2], "PASS secret");
    EXPECT_EQ(commands[3], "PWD");
    EXPECT_EQ(commands.back(), "LIST");
}

TEST_F(FtpViewTest, FailedConnectsTellTheUserAndLeaveTheListsAlone)
{
    view.show();
    QTimer::singleShot(0, [] {
        auto* logon = qobject_cast<CFtpLogonDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(logon, nullptr);
        // An empty host is accepted by the dialog and turned down by the window, before there is
        // any server to reach.
        WindowDriver(*logon).enterText(CFtpLogonDlg::kHostId, QString());
        WindowDriver(*logon).click(CFtpLogonDlg::kOkId);
    });
    view.commandAction(CFtpView::kConnectCommand)->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Invalid Address");

    // Forgets the first message, so the count below covers the second attempt alone.
    dialogs.reset();
    // Everything but USER gets 502, AUTH TLS included. The default security lets the logon go on
    // in plain, and so it gets as far as the refused user.
    ScriptedFtpServer refusing([](const std::string& command) -> Answer {
        return command.rfind("USER", 0) == 0 ? Answer("530 not you\r\n") : Answer("502 no\r\n");
    });
    ASSERT_TRUE(connectWith(refusing));
    // Two messages in a fixed order: first the client's own about the refused user, then the
    // window's about the connect as a whole.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "\nServer Message - User access not allowed. \r\n");
    EXPECT_EQ(dialogs.messages[1].text, "Error Connecting to Server");
    EXPECT_EQ(view.remoteList()->rowCount(), 0);
    EXPECT_EQ(view.localList()->rowCount(), 0);
}

TEST_F(FtpViewTest, DoubleClicksWalkFoldersOnBothSides)
{
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectWith(server));

    clickRow(view.remoteList(), QStringLiteral("pub"), true);
    // The remote folder changes through the server and has to be waited for. The local list is
    // read again within the double-click, so the local steps below need no wait.
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(text(CFtpView::kRemoteDirectoryId), QStringLiteral("/pub"));
    EXPECT_EQ(namesOf(view.remoteList()), (QStringList{"data.bin"}));

    const QString root = QString::fromStdString(local.path().string() + "/");
    clickRow(view.localList(), QStringLiteral("local.txt"), true);
    EXPECT_EQ(view.localDirectory(), root) << "a file is not entered";
    clickRow(view.localList(), QStringLiteral("sub"), true);
    EXPECT_EQ(view.localDirectory(), root + QStringLiteral("sub/"));
    // The folder is empty, so its one row is the way back up, a row the local root does not have.
    EXPECT_EQ(namesOf(view.localList()), (QStringList{".."}));
    const QString label = WindowDriver(view).control<QLabel>(CFtpView::kLocalLabelId)->text();
    // Just the beginning and the end are compared, which leaves open how a long path is shown
    // between them.
    EXPECT_TRUE(label.startsWith(QStringLiteral("Local:"))) << label.toStdString();
    EXPECT_TRUE(label.endsWith(QStringLiteral("sub/"))) << label.toStdString();
    clickRow(view.localList(), QStringLiteral(".."), true);
    EXPECT_EQ(view.localDirectory(), root);
    EXPECT_EQ(namesOf(view.localList()), (QStringList{"local.txt", "sub"}));
}

TEST_F(FtpViewTest, DownloadsAndUploadsTheClickedRow)
{
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectWith(server));

    // Without a chosen row the command must come back to idle and write nothing.
    command(CFtpView::kDownloadCommand);
    EXPECT_FALSE(std::filesystem::exists(local.path() / "readme.txt")) << "nothing is clicked yet";

    clickRow(view.remoteList(), QStringLiteral("readme.txt"));
    WindowDriver(view).control<QRadioButton>(CFtpView::kBinaryId)->click();
    command(CFtpView::kDownloadCommand);
    EXPECT_EQ(readBytes(local.file("readme.txt")), "read me\r\n");
    EXPECT_TRUE(namesOf(view.localList()).contains(QStringLiteral("readme.txt"))) << "the local list is read again";

    clickRow(view.localList(), QStringLiteral("local.txt"));
    // The drop-down entry does what the button does.
    auto* actions = WindowDriver(view).control<QComboBox>(CFtpView::kActionListId);
    // activated is what a user's choice sends; setCurrentIndex() would not send it. Entry 2 is
    // Upload File.
    emit actions->activated(2);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(server.stored(), "from the device");
    const std::vector<std::string> commands = server.commands();
    // The server gets a full path: the remote directory "/" followed by the local file's name.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "STOR /local.txt"), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), "TYPE I"), commands.end());
    EXPECT_EQ(commands.back(), "LIST") << "the remote list is read again";
}

// Names from the server that would put a download elsewhere than the local folder: up a level,
// an absolute path, a path through a folder, the folder itself or its parent, names holding NUL
// or a line break. Each is refused without a RETR, over plain FTP and under TLS alike, where the
// listing comes on a protected data connection. The browser's folder is one below the test's, so
// whatever lands a level up, or at the absolute name, is seen.
TEST_F(FtpViewTest, NamesFromTheServerNeverLeaveTheLocalFolder)
{
    TempFolder config; // the trust store is looked for here
    const ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path().string());
    TempFolder certificates;
    TestCertificateAuthority authority(certificates.path());
    // Issued for the host the test connects to, so the name fits and the unknown issuer remains as
    // the reason to ask the user.
    const TestCertificate certificate = authority.issue({"server", {"127.0.0.1"}});
    // All of these are listed as files. The absolute name points into the test's own folder, so a
    // file written there would show up in the tree comparison. The name with a NUL needs its
    // length of 11: six letters, the NUL and four characters of extension.
    const std::string hostile[] = {
        "../escape.txt", (local.path() / "escape.txt").string(), "a/b", "..", ".",
        "sub/../../escape.txt", std::string("escape\0.txt", 11), "\r../escape.txt",
    };
    std::string listing;
    for (const std::string& name : hostile)
        listing += FtpTestFiles::listingLine(name, 4, false);
    // One ordinary name among them proves that downloads work on this very connection, so the
    // refusals are not just broken transfers.
    listing += FtpTestFiles::listingLine("fine.txt", 4, false);
    // Collects files and folders at any depth as paths relative to the test's folder. The set
    // makes the order in which the file system lists them irrelevant.
    const auto treeOfTheTestsFolder = [&] {
        std::set<std::string> tree;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(local.path()))
            tree.insert(std::filesystem::relative(entry.path(), local.path()).string());
        return tree;
    };
    const std::set<std::string> before = treeOfTheTestsFolder();
    // From here on the browser works in sub, one level below the folder whose tree is compared.
    view.setLocalRootForTests(QString::fromStdString((local.path() / "sub").string() + "/"));
    const struct {
        const char* what;
        CFtpClient::TlsMode security;
    } cases[] = {
        {"plain FTP", CFtpClient::TlsMode::Plain},
        {"TLS required", CFtpClient::TlsMode::Required},
    };
    for (const auto& c : cases) {
        // Both the script and the choice of server depend on it. The script holds it by reference,
        // which works because the server does not outlive this round of the loop.
        const bool tls = c.security == CFtpClient::TlsMode::Required;
        const ScriptedFtpServer::Script script = [&](const std::string& command) -> Answer {
            // The number after the data limits how much of it is sent; SIZE_MAX sends all of it.
            if (command == "LIST")
                return {"150 ok\r\n", Answer::Data::Send, listing, SIZE_MAX, "226 done\r\n"};
            // Any name asked for is served. A hostile name that got through would therefore create
            // a real file, and not fail for want of one on the server.
            if (command.rfind("RETR", 0) == 0)
                return {"150 ok\r\n", Answer::Data::Send, "data", SIZE_MAX, "226 done\r\n"};
            return FtpTestFiles::anyLogon(command, tls);
        };
        const auto server = tls ? std::make_unique<ScriptedFtpServer>(
                                      script, "220 tls\r\n", ScriptedFtpServer::Placement(),
                                      ScriptedFtpServer::TlsSetup{certificate.certificateFile, certificate.keyFile})
                                : std::make_unique<ScriptedFtpServer>(script);
        dialogs.reset();
        dialogs.choiceAnswer = 0; // "Connect once" to the certificate of the tests' own CA
        ASSERT_TRUE(connectWith(*server, QStringLiteral("127.0.0.1"), CFtpView::kConnectCommand, c.security))
            << c.what;
        // Lets updates still queued for the window arrive before the status line is read.
        QCoreApplication::processEvents();
        // Compared with tls in both directions: the note has to appear under TLS and must not
        // appear on a plain connection.
        EXPECT_EQ(text(CFtpView::kStatusId).contains(QStringLiteral("protected by TLS")), tls)
            << c.what << ": " << text(CFtpView::kStatusId).toStdString();
        if (tls) {
            EXPECT_FALSE(text(CFtpView::kStatusId).contains(QStringLiteral("files in clear"))) << c.what;
            // AUTH TLS has to travel before the handshake; user, password and file names must not
            // be seen in clear.
            EXPECT_EQ(server->commandsInClear(), std::vector<std::string>{"AUTH TLS"}) << c.what;
        }
        // Eight hostile names and fine.txt make nine rows.
        ASSERT_EQ(view.remoteList()->rowCount(), static_cast<int>(std::size(hostile)) + 1)
            << c.what << ": every name is listed, as the server sent it";
        for (const std::string& name : hostile) {
            clickRow(view.remoteList(), QString::fromStdString(name));
            // Makes sure that the row is selected under its full, unshortened name, so the refusal
            // below is about that name and not about a missing selection.
            EXPECT_EQ(view.selectedRemoteName(), QString::fromStdString(name)) << c.what;
            command(CFtpView::kDownloadCommand);
            const QString status = text(CFtpView::kStatusId);
            // Either wording counts as a refusal; which check turns a name down is left open.
            EXPECT_TRUE(status.startsWith(QStringLiteral("Download refused")) ||
                        status.startsWith(QStringLiteral("Refused: the name")))
                << c.what << ", " << name << ": " << status.toStdString();
        }
        EXPECT_EQ(treeOfTheTestsFolder(), before) << c.what << ": nothing was written anywhere";
        // Checked before fine.txt is fetched, because that download sends a RETR of its own.
        for (const std::string& command : server->commands())
            EXPECT_NE(command.rfind("RETR", 0), 0u) << c.what << ": " << command;

        clickRow(view.remoteList(), QStringLiteral("fine.txt"));
        command(CFtpView::kDownloadCommand);
        EXPECT_EQ(readBytes((local.path() / "sub" / "fine.txt").string()), "data") << c.what;
        // Puts the tree back to its first state, which the next case compares with again.
        std::filesystem::remove(local.path() / "sub" / "fine.txt");
        // The next round brings a new server, and this one is destroyed with the round, so the
        // connection is closed first.
        command(CFtpView::kDisconnectCommand);
    }
}

TEST_F(FtpViewTest, TheWindowStaysUsableWhileTheServerKeepsItWaiting)
{
    // A greeting that never comes: the connect waits on its worker, not in the window.
    ScriptedFtpServer silent([](const std::string&) -> Answer { return {}; }, "");
    // The steps of connectWith are written out here, because that helper would wait for an idle
    // window and the connect never gets there.
    view.setServerPortForTests(silent.port());
    view.show();
    QTimer::singleShot(0, [] {
        auto* logon = qobject_cast<CFtpLogonDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(logon, nullptr);
        WindowDriver(*logon).enterText(CFtpLogonDlg::kHostId, QStringLiteral("127.0.0.1"));
        WindowDriver(*logon).click(CFtpLogonDlg::kOkId);
    });
    view.commandAction(CFtpView::kConnectCommand)->trigger();
    EXPECT_TRUE(view.isBusy());
    bool timerRan = false;
    // The timer belongs to the window's thread. If the connect blocked that thread, it could not
    // fire.
    QTimer::singleShot(20, [&] { timerRan = true; });
    EXPECT_TRUE(waitInEventLoop([&] { return timerRan; }, 2000)) << "the window serves its events meanwhile";

    QElapsedTimer closing;
    closing.start();
    view.commandAction(CommandId::Ok)->trigger();
    // No event loop runs between the trigger and this check, so closing itself has to end the work
    // before it returns.
    EXPECT_FALSE(view.isBusy());
    EXPECT_LT(closing.elapsed(), 2000) << "closing ends the wait at once";
}

TEST_F(FtpViewTest, AStrangersDataConnectionIsRefusedAndSaidSoInTheStatusLine)
{
    // Carries over from one command to the next whether the last one was PORT.
    bool lastWasPort = false;
    ScriptedFtpServer server([&](const std::string& command) -> Answer {
        // exchange hands back the old value and stores the new one in a single step: afterPort
        // speaks of the previous command, lastWasPort of the present one.
        const bool afterPort = std::exchange(lastWasPort, command.rfind("PORT", 0) == 0);
        // Only a download that directly follows PORT gets its data from another address, so
        // listings still work. A repeated download in passive mode has no PORT before it and falls
        // through to the ordinary script.
        if (afterPort && command.rfind("RETR", 0) == 0)
            return {"150 Opening\r\n", Answer::Data::Send, "stolen", SIZE_MAX, "226 done\r\n", "127.0.0.2"};
        return files.script()(command);
    });
    ASSERT_TRUE(connectWith(server));
    clickRow(view.remoteList(), QStringLiteral("readme.txt"));
    command(CFtpView::kDownloadCommand);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(CFtpView::kStatusId),
              QStringLiteral("Data connection from another address refused: passive mode from now on"));
    // The real content and not "stolen": the stranger's bytes were dropped and the file was
    // fetched again without a further click.
    EXPECT_EQ(readBytes(local.file("readme.txt")), "read me\r\n");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FtpViewTest, ClosingEndsATlsHandshakeThatStallsAtOnce)
{
    // AUTH TLS is taken, and then the server says nothing: the handshake waits on the worker.
    std::atomic<bool> authAsked{false};
    ScriptedFtpServer stalling([&](const std::string& command) -> Answer {
        if (command == "AUTH TLS") {
            authAsked = true;
            return {"234 go ahead\r\n"};
        }
        return {};
    });
    view.setServerPortForTests(stalling.port());
    view.show();
    QTimer::singleShot(0, [] {
        auto* logon = qobject_cast<CFtpLogonDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(logon, nullptr);
        WindowDriver(*logon).enterText(CFtpLogonDlg::kHostId, QStringLiteral("127.0.0.1"));
        WindowDriver(*logon).click(CFtpLogonDlg::kOkId);
    });
    view.commandAction(CFtpView::kConnectCommand)->trigger();
    // Waits until the server has taken AUTH TLS, so closing meets the handshake; closed earlier,
    // the test would cover just the wait for a connection.
    ASSERT_TRUE(waitInEventLoop([&] { return authAsked.load(); }, 5000));
    EXPECT_TRUE(view.isBusy());
    QElapsedTimer closing;
    closing.start();
    view.commandAction(CommandId::Ok)->trigger();
    // As in the test with the silent greeting, the work has to be over when the trigger returns.
    EXPECT_FALSE(view.isBusy());
    EXPECT_LT(closing.elapsed(), 2000) << "closing ends the handshake's wait at once";
}

TEST_F(FtpViewTest, DisconnectBeforeAnyConnectClearsAndTellsTheClientsMessage)
{
    view.show();
    // There is no server at all: the message comes from the client, and the window must not remain
    // busy.
    command(CFtpView::kDisconnectCommand);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "\nCode Message - Control socket has not been created ! \r\n");
    EXPECT_EQ(WindowDriver(view).control<QLabel>(CFtpView::kLocalLabelId)->text(), QStringLiteral("Local:"));
    EXPECT_TRUE(text(CFtpView::kRemoteDirectoryId).isEmpty());
}

TEST(FtpLogonDialog, AnonymousFillsUserAndAPlainPasswordAndEveryOpeningStartsFromTheDefaultHost)
{
    // One dialog is used for all three openings, since the test is about what it keeps from one to
    // the next.
    CFtpLogonDlg dialog(nullptr);
    QString hostShown;
    QString userShown;
    QString passwordShown;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // Opens the dialog and lets act work it from inside its event loop. The texts are noted before
    // act changes anything, so they show what the user finds on opening. act is copied into the
    // timer; the rest may be held by reference, as exec() returns before it goes out of scope.
    const auto answer = [&](std::function<void(WindowDriver&)> act) {
        QTimer::singleShot(0, [&, act] {
            WindowDriver driver(dialog);
            hostShown = driver.edit(CFtpLogonDlg::kHostId)->text();
            userShown = driver.edit(CFtpLogonDlg::kUserId)->text();
            passwordShown = driver.edit(CFtpLogonDlg::kPasswordId)->text();
            echo = driver.edit(CFtpLogonDlg::kPasswordId)->echoMode();
            act(driver);
        });
        return dialog.exec();
    };

    EXPECT_EQ(answer([](WindowDriver& driver) {
                  driver.enterText(CFtpLogonDlg::kHostId, QStringLiteral("192.0.2.20"));
                  driver.enterText(CFtpLogonDlg::kUserId, QStringLiteral("alice"));
                  driver.enterText(CFtpLogonDlg::kPasswordId, QStringLiteral("secret"));
                  driver.click(CFtpLogonDlg::kOkId);
              }),
              QDialog::Accepted);
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(dialog.hostText(), QStringLiteral("192.0.2.20"));
    // The first call hands over the password and clears it, so a second one finds nothing.
    EXPECT_EQ(dialog.takePassword(), QStringLiteral("secret"));
    EXPECT_TRUE(dialog.takePassword().isEmpty()) << "the password is handed over once";

    answer([](WindowDriver& driver) {
        driver.control<QCheckBox>(CFtpLogonDlg::kAnonymousId)->click();
        driver.click(CFtpLogonDlg::kOkId);
    });
    // The host typed last time is gone, unlike the user below.
    EXPECT_EQ(hostShown, CFtpLogonDlg::defaultHost());
    EXPECT_EQ(userShown, QStringLiteral("alice")) << "the user stays from the last logon";
    EXPECT_TRUE(passwordShown.isEmpty()) << "a password is never kept";
    // Ticking the box replaced the user kept from the last logon.
    EXPECT_EQ(dialog.userText(), QStringLiteral("anonymous"));
    EXPECT_EQ(dialog.takePassword(), CFtpLogonDlg::anonymousPassword());

    answer([](WindowDriver& driver) {
        // The box is still ticked from the logon before, so this click unticks it. The echo mode
        // was noted earlier, with the tick in place, and is therefore the plain one.
        driver.control<QCheckBox>(CFtpLogonDlg::kAnonymousId)->click(); // clear again
        driver.click(CFtpLogonDlg::kCancelId);
    });
    EXPECT_EQ(echo, QLineEdit::Normal) << "the anonymous password is shown plainly";
    EXPECT_EQ(dialog.userText(), QStringLiteral("anonymous")) << "Cancel keeps the last texts";
}

TEST(FtpLogonDialog, TheSecurityChoiceStartsAtTlsWhenOfferedAndStaysFromTheLastLogon)
{
    CFtpLogonDlg dialog(nullptr);
    QStringList entries;
    QString shown;
    // A negative choice leaves the drop-down alone. The entries and the current text are read
    // before the choice is made, so shown is what the dialog opened with.
    const auto answer = [&](int choose, int button) {
        QTimer::singleShot(0, [&, choose, button] {
            WindowDriver driver(dialog);
            auto* security = driver.control<QComboBox>(CFtpLogonDlg::kSecurityId);
            entries.clear();
            for (int at = 0; at < security->count(); ++at)
                entries << security->itemText(at);
            shown = security->currentText();
            if (choose >= 0)
                security->setCurrentIndex(choose);
            driver.click(button);
        });
        return dialog.exec();
    };
    answer(-1, CFtpLogonDlg::kOkId);
    EXPECT_EQ(entries, (QStringList{"Plain FTP", "TLS when offered", "TLS required"}));
    EXPECT_EQ(shown, QStringLiteral("TLS when offered"));
    EXPECT_EQ(dialog.tlsMode(), CFtpClient::TlsMode::WhenOffered);
    answer(2, CFtpLogonDlg::kOkId);
    EXPECT_EQ(dialog.tlsMode(), CFtpClient::TlsMode::Required);
    // Chooses Plain FTP and cancels. The choice is dropped, and the mode accepted before stays in
    // force.
    answer(0, CFtpLogonDlg::kCancelId);
    EXPECT_EQ(shown, QStringLiteral("TLS required")) << "the choice stays from the last logon";
    EXPECT_EQ(dialog.tlsMode(), CFtpClient::TlsMode::Required) << "Cancel keeps it";
}

TEST_F(FtpViewTest, ACertificateThatDoesNotVerifyIsPutToTheUserAndTheStatusShowsTheProtection)
{
    // The trust store is looked for in the test's own configuration folder.
    TempFolder config;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, since the pointer from getenv() may no longer hold after setenv(). The
    // pointer is still tested at the end, to tell a variable that was not set from an empty one.
    const std::string saved = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    TempFolder certificates;
    TestCertificateAuthority authority(certificates.path());
    const TestCertificate certificate = authority.issue({"server", {"127.0.0.1"}});
    // Set before the servers are created from files.script().
    files.tls = true;
    // The choice is an index into the buttons offered: 0 is Connect once, 2 is Cancel, and no
    // value stands for a dialog closed without an answer. The case that connects stands last,
    // because the loop does not disconnect between cases.
    const struct {
        const char* what;
        std::optional<std::size_t> choice;
        bool connects;
    } cases[] = {
        {"Cancel", 2, false},
        {"closed", std::nullopt, false},
        {"Connect once", 0, true},
    };
    for (const auto& c : cases) {
        dialogs.reset();
        dialogs.choiceAnswer = c.choice;
        ScriptedFtpServer server(files.script(), "220 tls\r\n", ScriptedFtpServer::Placement(),
                                 {certificate.certificateFile, certificate.keyFile});
        // The result is not looked at, as a declined certificate ends idle too; the messages and
        // the server's log tell what happened.
        connectWith(server);
        // An empty list would make the front() calls below undefined.
        ASSERT_FALSE(dialogs.choicesOffered.empty()) << c.what;
        EXPECT_EQ(dialogs.choicesOffered.front(),
                  (std::vector<std::string>{"Connect once", "Always trust this certificate", "Cancel"}))
            << c.what;
        // The user has to see the fingerprint in order to compare it with the server's.
        EXPECT_NE(dialogs.messages.front().text.find(certificate.sha256), std::string::npos) << c.what;
        EXPECT_NE(dialogs.messages.front().text.find("issuer is not known"), std::string::npos) << c.what;
        QCoreApplication::processEvents();
        if (c.connects) {
            // The text breaks off before the minor version, so TLS 1.2 and 1.3 both pass.
            EXPECT_TRUE(text(CFtpView::kStatusId).startsWith(QStringLiteral("230 logged on (active mode, protected by TLSv1.")))
                << text(CFtpView::kStatusId).toStdString();
            EXPECT_EQ(namesOf(view.remoteList()), (QStringList{"pub", "readme.txt"})) << c.what;
            EXPECT_EQ(server.commandsInClear(), std::vector<std::string>{"AUTH TLS"}) << c.what;
        } else {
            // The certificate question is the first message, the failed connect the second.
            ASSERT_EQ(dialogs.messages.size(), 2u) << c.what;
            EXPECT_EQ(dialogs.messages[1].text, "Error Connecting to Server") << c.what;
            EXPECT_EQ(server.commands(), std::vector<std::string>{"AUTH TLS"}) << c.what << ": no name, no password";
        }
    }
    // The test never picks the button that trusts for good, so no store may have been written.
    EXPECT_FALSE(std::filesystem::exists(config.path() / "sondel")) << "nothing was trusted always";
    if (before)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(FtpMenu, TheMenuItemOpensTheBrowser)
{
    EXPECT_EQ(templateOpenedByMenu(CommandId::Ftp), CFtpView::kTemplateId);
}

TEST_F(FtpViewTest, ASlowDownloadShowsItsProgressAndCancelEndsItCleanly)
{
    files.files["/slow.bin"] = std::string(1000, 's');
    ScriptedFtpServer server([&](const std::string& command) -> Answer {
        if (command == "RETR /slow.bin") {
            // Offers 4000 bytes, sends 3000 and then stalls, so the download is certain to be
            // unfinished when Cancel is clicked.
            Answer stalled{"150 ok\r\n", Answer::Data::Send, std::string(4000, 's'), 3000, "426 aborted\r\n"};
            stalled.stall = true;
            return stalled;
        }
        return files.script()(command);
    });
    ASSERT_TRUE(connectWith(server));
    clickRow(view.remoteList(), QStringLiteral("slow.bin"));
    // Triggered directly: command() would wait for an idle window, which a stalled transfer does
    // not give.
    view.commandAction(CFtpView::kDownloadCommand)->trigger();

    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(waitInEventLoop(
        [&] {
            // Looked up anew on each poll, as the dialog does not exist at first. The number is
            // formatted with the same locale as the label, so a thousands separator does not
            // matter.
            progress = view.findChild<QProgressDialog*>();
            return progress && progress->isVisible()
                   && progress->labelText().startsWith(QLocale().toString(3000) + QStringLiteral(" bytes"));
        },
        5000))
        << "the dialog shows the bytes that came";
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), 100) << "the listing gave the size, so it counts in percent";
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // Cancel has to end the worker's wait for the remaining bytes.
    ASSERT_TRUE(waitUntilIdle());
    // The dialog goes at the progress timer's next tick after the worker ends.
    EXPECT_TRUE(waitInEventLoop([&] { return view.findChild<QProgressDialog*>() == nullptr; }, 2000));
    EXPECT_FALSE(std::filesystem::exists(local.path() / "slow.bin"));
    // Two entries, sub and local.txt: a temporary file under any other name would be counted as
    // well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local.path()), std::filesystem::directory_iterator()), 2)
        << "no partial file is left";

    // The control connection still answers.
    clickRow(view.remoteList(), QStringLiteral("readme.txt"));
    command(CFtpView::kDownloadCommand);
    EXPECT_EQ(readBytes(local.file("readme.txt")), "read me\r\n");
}

TEST_F(FtpViewTest, TransfersAreBinaryWithNoButtonTouchedAndListingsText)
{
    // Line ends in both orders, a NUL and a byte above 127: a text conversion would alter them.
    // The length 6 keeps what follows the NUL.
    files.files["/bytes.bin"] = std::string("\r\n\0\xff\n\r", 6);
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectWith(server));
    clickRow(view.remoteList(), QStringLiteral("bytes.bin"));
    command(CFtpView::kDownloadCommand);
    EXPECT_EQ(readBytes(local.file("bytes.bin")), std::string("\r\n\0\xff\n\r", 6));

    // Filters the log down to type changes, listings and downloads; their order is what matters.
    std::vector<std::string> types;
    for (const std::string& command : server.commands()) {
        if (command.rfind("TYPE", 0) == 0 || command == "LIST" || command.rfind("RETR", 0) == 0)
            types.push_back(command);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"TYPE A", "LIST", "TYPE I", "RETR /bytes.bin"}));
}

TEST_F(FtpViewTest, EachListKeepsItsOwnSelection)
{
    files.files["/remote-only.txt"] = "remote";
    std::filesystem::create_directory(local.path() / "folder");
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectWith(server));

    // A remote row clicked, then Upload: there is no local row clicked, so nothing goes out.
    clickRow(view.remoteList(), QStringLiteral("remote-only.txt"));
    // Uploading the selected remote name instead would send a STOR, which the loop further down
    // would find.
    command(CFtpView::kUploadCommand);
    // A local row clicked, then Download: the remote row clicked before is what is downloaded.
    clickRow(view.localList(), QStringLiteral("local.txt"));
    EXPECT_EQ(view.selectedRemoteName(), QStringLiteral("remote-only.txt"));
    EXPECT_EQ(view.selectedLocalName(), QStringLiteral("local.txt"));
    command(CFtpView::kDownloadCommand);
    EXPECT_EQ(readBytes(local.file("remote-only.txt")), "remote") << "Download takes the remote row";

    clickRow(view.localList(), QStringLiteral("sub"));
    // A folder is selected, so the upload has to be refused before anything reaches the server.
    command(CFtpView::kUploadCommand);
    EXPECT_EQ(text(CFtpView::kStatusId), QStringLiteral("Upload refused: \"sub\" is no regular file"));
    for (const std::string& command : server.commands())
        EXPECT_NE(command.rfind("STOR", 0), 0u) << command;

    clickRow(view.localList(), QStringLiteral("local.txt"));
    command(CFtpView::kUploadCommand);
    EXPECT_EQ(server.stored(), "from the device");
    const std::vector<std::string> commands = server.commands();
    // Counted over the whole session: of three Upload commands, just the last one may send a STOR.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.rfind("STOR", 0) == 0; }),
              1);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "STOR /local.txt"), commands.end());
}

TEST_F(FtpViewTest, NamesWithLineBreaksAreRefusedAndUtf8NamesShown)
{
    // The first name carries a carriage return followed by what reads as a command of its own. The
    // second is valid UTF-8; the third has a lone byte that is not, and is shown as Latin-1.
    std::string listing = FtpTestFiles::listingLine("uploads\rDELE important.txt", 512, true)
                          + FtpTestFiles::listingLine("caf\xc3\xa9.txt", 4, false)
                          + FtpTestFiles::listingLine("latin\xe9.txt", 4, false);
    ScriptedFtpServer server([&](const std::string& command) -> Answer {
        if (command == "LIST")
            return {"150 ok\r\n", Answer::Data::Send, listing, SIZE_MAX, "226 done\r\n"};
        // Sends back the argument of RETR, cutting off the five characters of "RETR ". The
        // downloaded file then holds exactly the path bytes the server received.
        if (command.rfind("RETR", 0) == 0)
            return {"150 ok\r\n", Answer::Data::Send, command.substr(5), SIZE_MAX, "226 done\r\n"};
        return FtpTestFiles::anyLogon(command);
    });
    ASSERT_TRUE(connectWith(server));
    QStringList names = namesOf(view.remoteList());
    // Sorted, because the order of the rows is not the point here.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("caf\u00e9.txt"), QStringLiteral("latin\u00e9.txt"),
                                  QStringLiteral("uploads\rDELE important.txt")}));

    // The row is listed as a folder, so the double-click asks to enter it; the Download that
    // follows tries the same name the other way.
    clickRow(view.remoteList(), QStringLiteral("uploads\rDELE important.txt"), true);
    ASSERT_TRUE(waitUntilIdle());
    command(CFtpView::kDownloadCommand);
    EXPECT_TRUE(text(CFtpView::kStatusId).startsWith(QStringLiteral("Refused: the name")));
    for (const std::string& command : server.commands()) {
        EXPECT_EQ(command.find("DELE"), std::string::npos) << command;
        EXPECT_NE(command.rfind("CWD", 0), 0u) << command;
    }

    // Each name goes back to the server as the bytes it came as.
    clickRow(view.remoteList(), QStringLiteral("caf\u00e9.txt"));
    command(CFtpView::kDownloadCommand);
    // For this name the local file's name and its content both have to show the two UTF-8 bytes.
    EXPECT_EQ(readBytes(local.file("caf\xc3\xa9.txt")), "/caf\xc3\xa9.txt");
    clickRow(view.remoteList(), QStringLiteral("latin\u00e9.txt"));
    command(CFtpView::kDownloadCommand);
    // Here the single byte has to come back; sending the shown text as UTF-8 would make two bytes
    // of it and name another file.
    EXPECT_EQ(readBytes(local.file("latin\xe9.txt")), "/latin\xe9.txt");
}

TEST_F(FtpViewTest, ALostConnectionIsShownAndTheNextActionConnectsAnew)
{
    bool silent = false;
    ScriptedFtpServer server([&](const std::string& command) -> Answer {
        if (silent && command.rfind("CWD", 0) == 0)
            return {""}; // never answered
        return files.script()(command);
    });
    // Shortens the client's wait to half a second, so the unanswered command is given up long
    // before waitUntilIdle runs out.
    view.setClientBoundsForTests(std::chrono::milliseconds(500));
    ASSERT_TRUE(connectWith(server));
    // Set after the connect, so the logon and the first listing are answered and just the change
    // of folder hangs.
    silent = true;
    clickRow(view.remoteList(), QStringLiteral("pub"), true);
    ASSERT_TRUE(waitUntilIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(text(CFtpView::kStatusId),
              QStringLiteral("Connection to the server lost: the next action connects again"));
    // front() is evaluated only when the check fails, which is when there is a message to show.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;

    silent = false;
    clickRow(view.remoteList(), QStringLiteral("readme.txt"));
    // Nothing is connected now, so Download first opens the logon dialog, and the answer queued by
    // connectWith serves it. If no dialog came up, the assertion inside that timer would fail.
    ASSERT_TRUE(connectWith(server, QStringLiteral("127.0.0.1"), CFtpView::kDownloadCommand))
        << "Download opened the logon dialog";
    EXPECT_EQ(text(CFtpView::kStatusId), QStringLiteral("230 logged on (active mode)"));
    EXPECT_EQ(namesOf(view.remoteList()), (QStringList{"pub", "readme.txt"}));
}

// The panes without a mouse: the arrows choose a row, Enter walks into a folder as a double-click
// does (the Tab road to the lists is walked for every window in ReachTest).
TEST_F(FtpViewTest, TheKeyboardWalksFoldersOnBothSides)
{
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectWith(server));
    // Home gives a known start, then Down is pressed until the name is current. The row count
    // bounds the loop, so a name that is not listed ends in the assertion and not in an endless
    // search.
    const auto enterRow = [](CReportList* list, const QString& name) {
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < list->rowCount() && (!list->currentItem() || list->currentItem()->text(0) != name); ++i)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_TRUE(list->currentItem() && list->currentItem()->text(0) == name) << name.toStdString();
        QTest::keyClick(list, Qt::Key_Return);
    };

    enterRow(view.remoteList(), QStringLiteral("pub"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(text(CFtpView::kRemoteDirectoryId), QStringLiteral("/pub"));
    EXPECT_EQ(namesOf(view.remoteList()), (QStringList{"data.bin"}));

    // No wait is needed here: the local folder is read before the key press returns.
    enterRow(view.localList(), QStringLiteral("sub"));
    EXPECT_EQ(view.localDirectory(), QString::fromStdString(local.path().string() + "/sub/"));
    enterRow(view.localList(), QStringLiteral(".."));
    EXPECT_EQ(view.localDirectory(), QString::fromStdString(local.path().string() + "/"));
}

TEST_F(FtpViewTest, AFailedTransferOrListingShowsTheReplyThatEndedIt)
{
    // "RETR-broken" is no command but a mark for the script: the transfer starts and breaks off.
    // The listing case triggers Upload, because a finished upload reads the remote list again, and
    // it is that LIST which gets the 450.
    const struct {
        const char* what;
        const char* refusedVerb;
        const char* reply;
        int commandId;
    } cases[] = {
        {"download", "RETR", "550 Permission denied.\r\n", CFtpView::kDownloadCommand},
        {"upload", "STOR", "553 Could not create file.\r\n", CFtpView::kUploadCommand},
        {"broken download", "RETR-broken", "426 Failure writing network stream.\r\n", CFtpView::kDownloadCommand},
        {"listing", "LIST", "450 No files found\r\n", CFtpView::kUploadCommand},
    };
    for (const auto& c : cases) {
        // Stays off during the connect, which sends a LIST of its own that must succeed for the
        // rows to be there.
        bool refusing = false;
        const std::string verb = c.refusedVerb;
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            // Sends 2 of the 4 bytes of "half" and then the 426, so part of a file has arrived
            // when the transfer fails.
            if (refusing && verb == "RETR-broken" && command.rfind("RETR", 0) == 0)
                return {"150 ok\r\n", Answer::Data::Send, "half", 2, c.reply};
            if (refusing && command.rfind(verb, 0) == 0)
                return {c.reply};
            return files.script()(command);
        });
        ASSERT_TRUE(connectWith(server)) << c.what;
        clickRow(view.remoteList(), QStringLiteral("readme.txt"));
        clickRow(view.localList(), QStringLiteral("local.txt"));
        if (c.commandId == CFtpView::kDownloadCommand)
            clickRow(view.remoteList(), QStringLiteral("readme.txt"));
        refusing = true;
        command(c.commandId);
        QCoreApplication::processEvents();
        // The status line shows the reply without its line end.
        QString expected = QString::fromLatin1(c.reply).trimmed();
        EXPECT_EQ(text(CFtpView::kStatusId), expected) << c.what;
        EXPECT_TRUE(dialogs.messages.empty()) << c.what;
        // Matters most for the broken download, where the two bytes received must not remain as a
        // file.
        EXPECT_FALSE(std::filesystem::exists(local.path() / "readme.txt")) << c.what;
        // Ends the session with this round's server, so that the next case logs on to its own.
        command(CFtpView::kDisconnectCommand);
    }
}
