// The FTP browser and its client against real servers in the lab, each as Debian ships it:
// vsftpd on lab-far, anonymous only and passive mode only, on its IPv4 address and, a second
// instance logging every command, on its IPv6 address (tests/lab/peers.d/vsftpd.sh); pyftpdlib
// on lab-host2, on both of its addresses, with an account that may write in one folder,
// announcing active transfers with 125 (pyftpdlib.sh); inetutils-ftpd on lab-host1 port 2121,
// whose listings end their lines with LF alone (inetutils-ftpd.sh); Pure-FTPd on lab-host1 port
// 2122 (pure-ftpd.sh).
// What was transferred is compared byte for byte with the files the servers hold, read straight
// from their folders. A scripted server on lab hosts shows that data from any other address than
// the control connection's peer is turned away, over plain FTP and under TLS.
#include "device/sessions/ftp/CFtpClient.h"
#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/ftp/FtpListing.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/LabSockets.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/EventLoopWait.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Answer = ScriptedFtpServer::Answer;

namespace {

constexpr char kFarNamespace[] = "sdl-far";
constexpr char kHost1Namespace[] = "sdl-host1";
// An action waits at most 30 s for each answer of the server; in the lab each takes milliseconds.
constexpr int kActionLimitMs = 60000;
constexpr char kAnonymousPassword[] = "lab@example.com";

std::string runDir()
{
    const char* dir = std::getenv("SONDEL_LAB_RUN_DIR");
    return dir && *dir ? dir : "/run/sdl-lab";
}

// The folder vsftpd serves to anonymous users.
std::string anonymousFile(const std::string& name)
{
    return runDir() + "/ftp/anon/" + name;
}

// The commands a client sent that set up or use data connections, in order, from a vsftpd log
// with every command in it (log_ftp_protocol): lines such as
// ... FTP command: Client "2001:db8:1::10", "EPSV"
std::vector<std::string> dataCommands(const std::string& log, const std::string& client)
{
    const std::string marker = "FTP command: Client \"" + client + "\", \"";
    const std::set<std::string> dataVerbs = {"EPRT", "EPSV", "LIST", "NLST", "PASV", "PORT", "RETR", "STOR"};
    std::vector<std::string> commands;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(marker);
        if (at == std::string::npos || line.size() < at + marker.size() + 1 || line.back() != '"')
            continue;
        const std::string command = line.substr(at + marker.size(), line.size() - at - marker.size() - 1);
        if (dataVerbs.contains(command.substr(0, command.find(' '))))
            commands.push_back(command);
    }
    return commands;
}

// A line "KEY value" of the account pyftpdlib serves ($LAB_RUN_DIR/pyftpdlib.account).
std::string accountSetting(const std::string& key)
{
    std::ifstream in(runDir() + "/pyftpdlib.account");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

std::string accountFile(const std::string& pathInHome)
{
    return accountSetting("home") + "/" + pathInHome;
}

std::string everyByte()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Text with its LF line ends written as CR LF, as an ASCII transfer carries it.
std::string withCrLf(const std::string& text)
{
    std::string converted;
    for (const char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

// A file's size as a listing gives it; "(none)" when there is no such file.
QString sizeText(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? QStringLiteral("(none)") : QString::number(size);
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}


// What the user types into the logon dialog.
struct Logon {
    QString host;
    QString user;
    QString password;
    bool anonymous = false;
};

Logon anonymousOnVsftpd(const QString& host = QString::fromLatin1(lab::kFarAddress))
{
    return {host, {}, {}, true};
}

Logon accountOnPyftpdlib()
{
    return {QString::fromLatin1(lab::kHost2Address), QString::fromStdString(accountSetting("user")),
            QString::fromStdString(accountSetting("password")), false};
}

// Once the logon dialog is up (opened by what the caller does next), fills it in as a user would
// and presses OK; gives up after ten seconds. The host field is always the lab's: should the
// dialog not take it, Cancel is pressed instead, so nothing goes to its default server.
void answerLogon(const Logon& logon)
{
    auto* look = new QTimer;
    const auto started = Clock::now();
    QObject::connect(look, &QTimer::timeout, [look, logon, started] {
        auto* dialog = qobject_cast<CFtpLogonDlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (Clock::now() - started > 10s) {
                look->stop();
                look->deleteLater();
                ADD_FAILURE() << "no logon dialog opened";
            }
            return;
        }
        look->stop();
        look->deleteLater();
        const WindowDriver driver(*dialog);
        auto* anonymous = driver.control<QCheckBox>(CFtpLogonDlg::kAnonymousId);
        if (anonymous && anonymous->isChecked() != logon.anonymous)
            anonymous->click();
        driver.enterText(CFtpLogonDlg::kHostId, logon.host);
        if (!logon.anonymous) {
            driver.enterText(CFtpLogonDlg::kUserId, logon.user);
            driver.enterText(CFtpLogonDlg::kPasswordId, logon.password);
        }
        if (!driver.edit(CFtpLogonDlg::kHostId) || driver.edit(CFtpLogonDlg::kHostId)->text() != logon.host) {
            ADD_FAILURE() << "the logon dialog did not take the lab host";
            driver.click(CFtpLogonDlg::kCancelId);
            return;
        }
        driver.click(CFtpLogonDlg::kOkId);
    });
    look->start(5);
}

QStringList columnTexts(const CReportList* list, int column)
{
    QStringList texts;
    for (const QStringList& row : list->allRows())
        texts.append(row.value(column));
    texts.sort();
    return texts;
}

int rowOf(const CReportList* list, const QString& name)
{
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->rowTexts(row).value(0) == name)
            return row;
    }
    return -1;
}

// Where a user clicks a row: on its first column, scrolled into view.
QPoint rowPoint(CReportList* list, int row)
{
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    const QRect rect = list->visualItemRect(item);
    return {rect.left() + 4, rect.center().y()};
}

// The label the browser shows for a local folder: the whole path while it is short, else its end.
QString localLabel(const QString& directory)
{
    return directory.size() <= 30 ? QStringLiteral("Local:") + directory
                                  : QStringLiteral("Local:...") + directory.right(27);
}

class FtpLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        // Should a logon ever go out with the dialog's default server, that is a lab host too.
        ::setenv("SONDEL_FTP_HOST", lab::kFarAddress, 1);
        ::setenv("SONDEL_FTP_ANONYMOUS_PASSWORD", kAnonymousPassword, 1);
        localRoot = QString::fromStdString(folder.path().string()) + QLatin1Char('/');
    }

    // The browser with the test's folder as its local side, shown as a user sees it.
    std::unique_ptr<CFtpView> openBrowser()
    {
        auto view = std::make_unique<CFtpView>();
        view->setLocalRootForTests(localRoot);
        view->show();
        return view;
    }

    static bool finished(CFtpView& view)
    {
        const bool done = waitInEventLoop([&] { return !view.isBusy(); }, kActionLimitMs);
        // The last hand-over of the worker is shown once its queued call has run.
        QCoreApplication::processEvents();
        return done;
    }

    // Connect, the logon answered with `logon`, until the browser is done.
    static bool connectBrowser(CFtpView& view, const Logon& logon)
    {
        answerLogon(logon);
        view.commandAction(CFtpView::kConnectCommand)->trigger();
        return finished(view);
    }

    static bool runCommand(CFtpView& view, int commandId)
    {
        view.commandAction(commandId)->trigger();
        return finished(view);
    }

    static bool clickRow(CReportList* list, const QString& name)
    {
        const int row = rowOf(list, name);
        if (row < 0)
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, row));
        return true;
    }

    static bool doubleClickRow(CFtpView& view, CReportList* list, const QString& name)
    {
        const int row = rowOf(list, name);
        if (row < 0)
            return false;
        const QPoint where = rowPoint(list, row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
        return finished(view);
    }

    static QString text(CFtpView& view, int controlId)
    {
        const WindowDriver driver(view);
        if (auto* edit = driver.control<QLineEdit>(controlId))
            return edit->text();
        if (auto* label = driver.control<QLabel>(controlId))
            return label->text();
        return QStringLiteral("(no control %1)").arg(controlId);
    }

    static void chooseType(CFtpView& view, bool binary)
    {
        const WindowDriver driver(view);
        driver.control<QRadioButton>(binary ? CFtpView::kBinaryId : CFtpView::kAsciiId)->click();
    }

    RecordingUserDialogs dialogs;
    TempFolder folder;
    QString localRoot;
};

// A file's name and size as the remote list shows them.
using RemoteFiles = std::map<QString, QString>;

RemoteFiles remoteFiles(const CReportList* list, const std::set<QString>& folders)
{
    RemoteFiles files;
    for (const QStringList& row : list->allRows()) {
        if (!folders.contains(row.value(0)))
            files[row.value(0)] = row.value(1);
    }
    return files;
}

} // namespace

// Logon both ways, to both servers, and the refusals each server gives; the lists, the status
// line and the fields after Connect and after Disconnect.
TEST_F(FtpLab, ConnectsAndLogsOnToBothServers)
{
    writeBytes(folder.file("local.txt"), "here");
    const Logon account = accountOnPyftpdlib();
    ASSERT_FALSE(account.user.isEmpty()) << "no account in " << runDir() << "/pyftpdlib.account";
    const Logon wrongPassword{account.host, account.user, account.password + QStringLiteral("-wrong"), false};
    const Logon accountOnVsftpd{QString::fromLatin1(lab::kFarAddress), account.user, account.password, false};
    const std::vector<std::string> refused = {"\nServer Message - User access not allowed. \r\n",
                                              "Error Connecting to Server"};
    const struct {
        const char* what;
        Logon logon;
        std::set<QString> folders;  // the remote list's folder rows
        RemoteFiles files;          // its file rows: name and size
        const char* statusReply;    // how the status line starts after Connect
        std::vector<std::string> messages;
    } cases[] = {
        {"anonymous to vsftpd, by name",
         anonymousOnVsftpd(QString::fromLatin1(lab::kFarName)),
         {"pub", "incoming", "linked-pub"},
         {{"every-byte.bin", "256"}, {"empty.txt", "0"}, {"large.bin", sizeText(anonymousFile("large.bin"))},
          {"lines.txt", sizeText(anonymousFile("lines.txt"))},
          {"name with blanks.txt", sizeText(anonymousFile("name with blanks.txt"))}, {"random.bin", "1048576"},
          {"sparse-5g.bin", "5368709120"}, {"linked-file.bin", "14"}},
         "Active mode failed: passive mode from now on",
         {}},
        {"account on pyftpdlib, by address", account, {"upload", "pub", "incoming", "linked-pub"},
         {{"readme.txt", sizeText(accountFile("readme.txt"))}, {"every-byte.bin", "256"}, {"random.bin", "1048576"},
          {"sparse-5g.bin", "5368709120"}, {"linked-file.bin", "14"}},
         "230", {}},
        {"wrong password on pyftpdlib", wrongPassword, {}, {}, "220", refused},
        {"an account on anonymous-only vsftpd", accountOnVsftpd, {}, {}, "220", refused},
    };
    for (const auto& c : cases) {
        dialogs.reset();
        const auto view = openBrowser();
        ASSERT_TRUE(connectBrowser(*view, c.logon)) << c.what;
        const std::vector<std::string> told = [&] {
            std::vector<std::string> texts;
            for (const auto& message : dialogs.messages)
                texts.push_back(message.text);
            return texts;
        }();
        EXPECT_EQ(told, c.messages) << c.what;
        EXPECT_TRUE(text(*view, CFtpView::kStatusId).startsWith(QLatin1String(c.statusReply)))
            << c.what << ": " << text(*view, CFtpView::kStatusId).toStdString();
        std::set<QString> folders;
        for (const QString& name : columnTexts(view->remoteList(), 0)) {
            if (!c.files.contains(name))
                folders.insert(name);
        }
        EXPECT_EQ(folders, c.folders) << c.what;
        EXPECT_EQ(remoteFiles(view->remoteList(), c.folders), c.files) << c.what;
        if (!c.messages.empty()) {
            EXPECT_EQ(view->localList()->rowCount(), 0) << c.what << ": a failed Connect lists nothing";
            continue;
        }
        EXPECT_EQ(text(*view, CFtpView::kRemoteDirectoryId), QStringLiteral("/")) << c.what;
        EXPECT_EQ(text(*view, CFtpView::kLocalLabelId), QStringLiteral("Local:") + localRoot) << c.what;
        EXPECT_EQ(columnTexts(view->localList(), 0), QStringList{QStringLiteral("local.txt")}) << c.what;

        ASSERT_TRUE(runCommand(*view, CFtpView::kDisconnectCommand)) << c.what;
        EXPECT_EQ(text(*view, CFtpView::kStatusId).left(3), QStringLiteral("221")) << c.what;
        EXPECT_EQ(view->remoteList()->rowCount(), 0) << c.what;
        EXPECT_EQ(view->localList()->rowCount(), 0) << c.what;
        EXPECT_EQ(text(*view, CFtpView::kRemoteDirectoryId), QString()) << c.what;
        EXPECT_EQ(text(*view, CFtpView::kLocalLabelId), QStringLiteral("Local:")) << c.what;
        EXPECT_TRUE(dialogs.messages.empty()) << c.what << ": " << dialogs.messages.front().text;
    }
}

// Double-clicks walk both sides: into vsftpd's subfolder, onto a file (which stays where it
// is), back up by "CWD Remote"; into a local folder, onto a local file, back up by "..".
TEST_F(FtpLab, WalksRemoteAndLocalFolders)
{
    std::filesystem::create_directory(folder.path() / "sub");
    writeBytes(folder.file("local.txt"), "here");
    writeBytes(folder.file("sub/deeper.txt"), "deeper");
    const auto view = openBrowser();
    ASSERT_TRUE(connectBrowser(*view, anonymousOnVsftpd()));
    const QStringList root = {"empty.txt",       "every-byte.bin", "incoming", "large.bin",
                              "lines.txt",       "linked-file.bin", "linked-pub", "name with blanks.txt",
                              "pub",             "random.bin",      "sparse-5g.bin"};
    ASSERT_EQ(columnTexts(view->remoteList(), 0), root);

    const struct {
        const char* what;
        std::function<bool()> act;
        QString remoteDirectory;
        QStringList remoteNames;
    } remoteSteps[] = {
        {"into pub", [&] { return doubleClickRow(*view, view->remoteList(), "pub"); }, "/pub", {"inner.txt"}},
        {"onto a file", [&] { return doubleClickRow(*view, view->remoteList(), "inner.txt"); }, "/pub", {"inner.txt"}},
        {"back by CWD Remote",
         [&] {
             const WindowDriver driver(*view);
             driver.enterText(CFtpView::kRemoteDirectoryId, QStringLiteral("/"));
             auto* actions = driver.control<QComboBox>(CFtpView::kActionListId);
             actions->setCurrentIndex(actions->findText(QStringLiteral("CWD Remote")));
             emit actions->activated(actions->currentIndex());
             return finished(*view);
         },
         "/",
         root},
    };
    for (const auto& step : remoteSteps) {
        ASSERT_TRUE(step.act()) << step.what;
        EXPECT_EQ(text(*view, CFtpView::kRemoteDirectoryId), step.remoteDirectory) << step.what;
        EXPECT_EQ(columnTexts(view->remoteList(), 0), step.remoteNames) << step.what;
    }

    const QString sub = localRoot + QStringLiteral("sub/");
    const struct {
        const char* what;
        QString name;
        QString directory;
        QString label;
        QStringList localNames;
    } localSteps[] = {
        {"into sub", "sub", sub, localLabel(sub), {"..", "deeper.txt"}},
        {"onto a file", "deeper.txt", sub, localLabel(sub), {"..", "deeper.txt"}},
        {"back by ..", "..", localRoot, localLabel(localRoot), {"local.txt", "sub"}},
    };
    for (const auto& step : localSteps) {
        ASSERT_TRUE(doubleClickRow(*view, view->localList(), step.name)) << step.what;
        EXPECT_EQ(view->localDirectory(), step.directory) << step.what;
        EXPECT_EQ(text(*view, CFtpView::kLocalLabelId), step.label) << step.what;
        EXPECT_EQ(columnTexts(view->localList(), 0), step.localNames) << step.what;
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
}

// Downloads from vsftpd through the browser, in binary and in ASCII: binary keeps every byte,
// ASCII brings the server's CR LF line ends, a file of no bytes gives an empty file, and a
// download again replaces what the first one left.
TEST_F(FtpLab, DownloadsFromVsftpdThroughTheBrowser)
{
    const auto view = openBrowser();
    ASSERT_TRUE(connectBrowser(*view, anonymousOnVsftpd()));
    const std::string lines = readBytes(anonymousFile("lines.txt"));
    ASSERT_FALSE(lines.empty());
    const struct {
        const char* remoteFolder; // double-clicked first, when given
        QString name;
        bool binary;
        std::string expected;
    } cases[] = {
        {nullptr, "every-byte.bin", true, everyByte()},
        {nullptr, "empty.txt", true, ""},
        {nullptr, "large.bin", true, readBytes(anonymousFile("large.bin"))},
        {nullptr, "lines.txt", false, withCrLf(lines)},
        {nullptr, "lines.txt", true, lines},
        {nullptr, "name with blanks.txt", false, "blanks in the name\r\n"},
        {"pub", "inner.txt", true, "one folder down\n"},
    };
    for (const auto& c : cases) {
        const std::string what = c.name.toStdString() + (c.binary ? " in binary" : " in ASCII");
        if (c.remoteFolder) {
            ASSERT_TRUE(doubleClickRow(*view, view->remoteList(), QString::fromLatin1(c.remoteFolder))) << what;
        }
        chooseType(*view, c.binary);
        ASSERT_TRUE(clickRow(view->remoteList(), c.name)) << what;
        EXPECT_EQ(view->selectedRemoteName(), c.name) << what;
        ASSERT_TRUE(runCommand(*view, CFtpView::kDownloadCommand)) << what;
        const std::string local = (folder.path() / c.name.toStdString()).string();
        ASSERT_TRUE(std::filesystem::is_regular_file(local)) << what;
        EXPECT_TRUE(readBytes(local) == c.expected) << what << ": " << readBytes(local).size() << " bytes, not "
                                                     << c.expected.size();
        EXPECT_NE(rowOf(view->localList(), c.name), -1) << what << ": the local list is listed again";
    }
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"empty.txt", "every-byte.bin", "inner.txt",
                                                                      "large.bin", "lines.txt",
                                                                      "name with blanks.txt"}))
        << "no temporary file is left behind";
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
}

// Uploads to pyftpdlib's upload folder through the browser, read back from that folder: binary
// stores every byte, ASCII lets the server write CR LF as its own LF.
TEST_F(FtpLab, UploadsToPyftpdlibThroughTheBrowser)
{
    const std::string crLfText = "first\r\nsecond\r\n";
    const struct {
        QString name;
        bool binary;
        std::string content;
        std::string stored;
    } cases[] = {
        {"every-byte-up.bin", true, everyByte() + randomBytes(3 * 1024 * 1024), {}},
        {"crlf-ascii.txt", false, crLfText, "first\nsecond\n"},
        {"crlf-binary.txt", true, crLfText, {}},
        {"empty-up.txt", true, "", {}},
        {"blanks in an upload.txt", true, "blanks\n", {}},
    };
    for (const auto& c : cases)
        writeBytes(folder.file(c.name.toStdString()), c.content);

    const auto view = openBrowser();
    ASSERT_TRUE(connectBrowser(*view, accountOnPyftpdlib()));
    const QString upload = QString::fromStdString(accountSetting("upload"));
    ASSERT_TRUE(doubleClickRow(*view, view->remoteList(), upload));
    ASSERT_EQ(text(*view, CFtpView::kRemoteDirectoryId), QStringLiteral("/") + upload);
    for (const auto& c : cases) {
        const std::string what = c.name.toStdString() + (c.binary ? " in binary" : " in ASCII");
        const std::string expected = c.binary ? c.content : c.stored;
        chooseType(*view, c.binary);
        ASSERT_TRUE(clickRow(view->localList(), c.name)) << what;
        ASSERT_TRUE(runCommand(*view, CFtpView::kUploadCommand)) << what;
        const std::string stored = accountFile(upload.toStdString() + "/" + c.name.toStdString());
        ASSERT_TRUE(std::filesystem::is_regular_file(stored)) << what;
        EXPECT_TRUE(readBytes(stored) == expected) << what << ": " << readBytes(stored).size() << " bytes stored, not "
                                                   << expected.size();
        const int row = rowOf(view->remoteList(), c.name);
        ASSERT_NE(row, -1) << what << ": the remote list is listed again";
        EXPECT_EQ(view->remoteList()->rowTexts(row).value(1), QString::number(expected.size())) << what;
    }
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
}

namespace {

// The client on a worker of its own, as the browser runs it; what it told is kept.
struct WorkerClient {
    std::vector<std::string> told;
    CFtpClient client{[this](const std::string& text) { told.push_back(text); }};

    template <typename Result>
    Result run(const std::function<Result(CFtpClient&)>& work)
    {
        Result result{};
        std::thread([&] { result = work(client); }).join();
        return result;
    }
};

} // namespace

// Transfers the servers refuse fail without a file and leave the control connection in step;
// a round trip of a few MB through pyftpdlib's upload folder keeps every byte.
TEST_F(FtpLab, ClientOnAWorkerAgainstBothServers)
{
    const std::string account = accountSetting("user");
    const std::string password = accountSetting("password");
    const std::string upload = "/" + accountSetting("upload");
    const std::string local = folder.file("local.bin");
    const struct {
        const char* what;
        const char* host;
        std::string user;
        std::string password;
        std::function<bool(CFtpClient&)> transfer;
        std::string noFileThere; // a file the refused transfer must not have made
    } refusals[] = {
        {"vsftpd: no such file", lab::kFarAddress, "anonymous", kAnonymousPassword,
         [&](CFtpClient& client) { return client.retrieve("/missing.bin", local); }, local},
        {"vsftpd: anonymous may not write", lab::kFarAddress, "anonymous", kAnonymousPassword,
         [&](CFtpClient& client) {
             writeBytes(local, "refused");
             const bool stored = client.store(local, "/refused.bin");
             std::filesystem::remove(local);
             return stored;
         },
         anonymousFile("refused.bin")},
        {"pyftpdlib: no writing outside the upload folder", lab::kHost2Address, account, password,
         [&](CFtpClient& client) {
             writeBytes(local, "refused");
             const bool stored = client.store(local, "/refused.bin");
             std::filesystem::remove(local);
             return stored;
         },
         accountFile("refused.bin")},
        {"pyftpdlib: a folder is no file", lab::kHost2Address, account, password,
         [&](CFtpClient& client) { return client.retrieve(upload, local); }, local},
    };
    for (const auto& c : refusals) {
        WorkerClient worker;
        const auto outcome = worker.run<std::string>([&](CFtpClient& client) -> std::string {
            if (!client.connect(c.host, 21) || !client.logIn(c.user, c.password))
                return "no logon";
            client.setBinary();
            if (c.transfer(client))
                return "transferred";
            const int refusal = client.replyCode();
            if (client.workingDirectory() != "/")
                return "out of step after " + std::to_string(refusal);
            return std::to_string(refusal);
        });
        EXPECT_EQ(outcome.substr(0, 1), "5") << c.what << ": " << outcome;
        EXPECT_FALSE(std::filesystem::exists(c.noFileThere)) << c.what;
        EXPECT_TRUE(worker.told.empty()) << c.what << ": " << worker.told.front();
    }

    const std::string bytes = randomBytes(5 * 1024 * 1024 + 17);
    writeBytes(folder.file("round.bin"), bytes);
    WorkerClient worker;
    const auto roundTrip = worker.run<std::string>([&](CFtpClient& client) -> std::string {
        if (!client.connect(lab::kHost2Name, 21) || !client.logIn(account, password))
            return "no logon";
        client.setBinary();
        if (!client.store(folder.file("round.bin"), upload + "/round.bin"))
            return "store failed: " + client.lastReply();
        if (client.transferredBytes() != bytes.size())
            return "stored " + std::to_string(client.transferredBytes()) + " bytes";
        if (!client.retrieve(upload + "/round.bin", folder.file("back.bin")))
            return "retrieve failed: " + client.lastReply();
        return client.quit() ? "done" : "no quit";
    });
    EXPECT_EQ(roundTrip, "done");
    EXPECT_TRUE(readBytes(accountFile(accountSetting("upload") + "/round.bin")) == bytes) << "the stored file";
    EXPECT_TRUE(readBytes(folder.file("back.bin")) == bytes) << "the file downloaded again";
    EXPECT_TRUE(worker.told.empty()) << worker.told.front();
}

// The same server on its IPv6 address: a listing and a download in both modes, the active one
// announcing its data port with EPRT, the passive one through EPSV.
TEST_F(FtpLab, ClientOverIPv6InBothModes)
{
    const std::string account = accountSetting("user");
    const std::string password = accountSetting("password");
    const std::string expected = readBytes(accountFile("readme.txt"));
    for (const auto mode : {CFtpClient::DataMode::Active, CFtpClient::DataMode::Passive}) {
        for (const char* host : {lab::kHost2Address6, "[2001:db8:1::21]", lab::kHost2Name6}) {
            const std::string what = std::string(host) + (mode == CFtpClient::DataMode::Active ? " active" : " passive");
            const std::string local = folder.file("readme6.txt");
            std::filesystem::remove(local);
            WorkerClient worker;
            worker.client.setDataMode(mode);
            const auto outcome = worker.run<std::string>([&](CFtpClient& client) -> std::string {
                if (!client.connect(host, 21) || !client.logIn(account, password))
                    return "no logon";
                client.setBinary();
                if (!client.retrieve("/readme.txt", local))
                    return "retrieve failed: " + client.lastReply();
                if (client.dataMode() != mode)
                    return "the mode changed";
                return client.quit() ? "done" : "no quit";
            });
            EXPECT_EQ(outcome, "done") << what;
            EXPECT_TRUE(readBytes(local) == expected) << what;
            EXPECT_TRUE(worker.told.empty()) << what << ": " << worker.told.front();
        }
    }
}

// The far host's second vsftpd, on its IPv6 address: an anonymous listing and a binary download
// in passive mode, by the address and by the bracketed address. Over IPv6 passive mode must go
// through EPSV, as PASV's reply cannot name an IPv6 address. vsftpd answers PASV there too, and
// the client connects to the server's own address whatever a reply names, so a transfer that
// works does not show which was used: vsftpd's own log of the session's commands does.
TEST_F(FtpLab, VsftpdOverIPv6ListsAndDownloadsThroughEpsv)
{
    const std::string log = runDir() + "/vsftpd6-transfers.log";
    const std::string expected = readBytes(anonymousFile("random.bin"));
    ASSERT_EQ(expected.size(), 1048576u);
    const std::vector<std::string> served = folderEntries(anonymousFile(""));
    for (const char* host : {lab::kFarAddress6, "[2001:db8:3::10]"}) {
        const std::size_t logStart = readBytes(log).size();
        const std::string local = folder.file("random6.bin");
        std::filesystem::remove(local);
        WorkerClient worker;
        worker.client.setDataMode(CFtpClient::DataMode::Passive);
        std::string listing;
        const auto outcome = worker.run<std::string>([&](CFtpClient& client) -> std::string {
            if (!client.connect(host, 21) || !client.logIn("anonymous", kAnonymousPassword))
                return "no logon: " + client.lastReply();
            listing = client.list();
            if (listing.empty())
                return "no listing: " + client.lastReply();
            client.setBinary();
            if (!client.retrieve("/random.bin", local))
                return "retrieve failed: " + client.lastReply();
            return client.quit() ? "done" : "no quit";
        });
        EXPECT_EQ(outcome, "done") << host;
        std::vector<std::string> listed;
        for (const FtpListingRow& row : parseFtpListing(listing))
            listed.push_back(row.name);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, served) << host << ": " << listing;
        EXPECT_TRUE(readBytes(local) == expected) << host << ": " << readBytes(local).size() << " bytes";
        EXPECT_EQ(dataCommands(readBytes(log).substr(logStart), lab::kClientAddress6),
                  (std::vector<std::string>{"EPSV", "LIST", "EPSV", "RETR /random.bin"}))
            << host;
        EXPECT_TRUE(worker.told.empty()) << host << ": " << worker.told.front();
    }
}

// A data connection is taken only from the control connection's peer: a scripted server whose
// data comes from another lab host than the one the client talks to is turned away. Once the
// bound for the server's data connection has passed, the session is renewed in passive mode,
// which this server does not offer, so the transfer fails there, leaving no file and the control
// connection in step. The same server with data from its own host is served. All of it over
// plain FTP and under TLS required, with a certificate of the test's own CA made out to the
// server's address: a stranger's connection is turned away before any handshake on it.
TEST_F(FtpLab, DataFromAnotherLabHostIsRefused)
{
    constexpr auto kBound = 2s;
    const std::string payload = "stolen? " + everyByte();
    TempFolder certificates;
    TestCertificateAuthority authority(certificates.path());
    const struct {
        const char* what;
        const char* controlNamespace;
        const char* controlAddress;
        const char* dataNamespace;
        const char* dataAddress;
        bool taken;
    } cases[] = {
        {"far host, data from itself", kFarNamespace, lab::kFarAddress, kFarNamespace, lab::kFarAddress, true},
        {"host1, data from itself", kHost1Namespace, lab::kHost1Address, kHost1Namespace, lab::kHost1Address, true},
        {"far host, data from host1", kFarNamespace, lab::kFarAddress, kHost1Namespace, lab::kHost1Address, false},
        {"host1, data from the far host", kHost1Namespace, lab::kHost1Address, kFarNamespace, lab::kFarAddress,
         false},
    };
    for (const bool tls : {false, true}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (tls ? ", TLS required" : ", plain FTP");
            ScriptedFtpServer::Placement placement;
            placement.address = c.controlAddress;
            placement.listenerSocket = [ns = std::string(c.controlNamespace)] { return lab::socketInNamespace(ns, SOCK_STREAM); };
            placement.dataSocket = [ns = std::string(c.dataNamespace)] { return lab::socketInNamespace(ns, SOCK_STREAM); };
            const std::string dataFrom = c.dataAddress;
            const ScriptedFtpServer::Script script = [&](const std::string& command) -> Answer {
                if (command.rfind("RETR", 0) == 0)
                    return {"150 here it comes\r\n", Answer::Data::Send, payload, SIZE_MAX, "226 done\r\n", dataFrom};
                return FtpTestFiles::anyLogon(command, tls);
            };
            std::unique_ptr<ScriptedFtpServer> server;
            if (tls) {
                const TestCertificate certificate = authority.issue({"lab", {c.controlAddress}});
                server = std::make_unique<ScriptedFtpServer>(
                    script, "220 scripted lab server\r\n", placement,
                    ScriptedFtpServer::TlsSetup{certificate.certificateFile, certificate.keyFile});
            } else {
                server = std::make_unique<ScriptedFtpServer>(script, "220 scripted lab server\r\n", placement);
            }
            ASSERT_NE(server->port(), 0) << what << ": the server could not listen on " << c.controlAddress;

            WorkerClient worker;
            worker.client.setReplyBoundForTests(kBound);
            worker.client.setActiveDataBoundForTests(kBound);
            if (tls) {
                worker.client.setTlsMode(CFtpClient::TlsMode::Required);
                worker.client.setTrustedCaFileForTests(authority.caFile());
                worker.client.setTrustStoreFile((certificates.path() / "trusted").string());
                worker.client.setTrustQuestion([&worker](const std::string& question) {
                    worker.told.push_back("asked: " + question);
                    return FtpTrustAnswer::Cancel;
                });
            }
            const std::string local = folder.file("data.bin");
            Clock::duration took{};
            const auto outcome = worker.run<std::string>([&](CFtpClient& client) -> std::string {
                if (!client.connect(c.controlAddress, server->port()) || !client.logIn("user", "secret"))
                    return "no logon";
                if (tls && (client.tlsVersion().empty() || !client.dataProtected()))
                    return "not protected";
                client.setBinary();
                const auto start = Clock::now();
                const bool taken = client.retrieve("/data.bin", local);
                took = Clock::now() - start;
                const int code = client.replyCode();
                return (taken ? "taken " : "refused ") + std::to_string(code)
                       + (client.workingDirectory() == "/" ? "" : " out of step");
            });
            if (c.taken) {
                EXPECT_EQ(outcome, "taken 226") << what;
                EXPECT_TRUE(readBytes(local) == payload) << what;
            } else {
                EXPECT_EQ(outcome, "refused " + std::to_string(CFtpClient::kStatusPassiveRefused)) << what;
                EXPECT_LT(took, 3 * kBound) << what;
                EXPECT_FALSE(std::filesystem::exists(local)) << what;
            }
            EXPECT_EQ(folderEntries(folder.path()).size(), c.taken ? 1u : 0u) << what << ": no temporary file is left";
            if (tls) {
                // Nothing but AUTH in the clear, once for each session: the renewed one asks again.
                EXPECT_EQ(server->commandsInClear(), std::vector<std::string>(c.taken ? 1 : 2, "AUTH TLS")) << what;
            }
            EXPECT_TRUE(worker.told.empty()) << what << ": " << worker.told.front();
            std::filesystem::remove(local);
        }
    }
}

namespace {

// A real server of the lab as the browser reaches it.
struct LabServer {
    const char* what;
    Logon logon;
    int port;
    std::string folder;   // what it serves, on this machine's disk
    QString writable;     // its folder where the logon may store
    bool passiveOnly;     // refuses PORT
};

std::vector<LabServer> labServers()
{
    return {
        {"vsftpd", anonymousOnVsftpd(), 21, anonymousFile(""), "incoming", true},
        {"pyftpdlib", accountOnPyftpdlib(), 21, accountSetting("home") + "/", QString::fromStdString(accountSetting("upload")),
         false},
        {"inetutils-ftpd", {QString::fromLatin1(lab::kHost1Address), {}, {}, true}, 2121, runDir() + "/inetutils-ftpd/",
         "incoming", false},
        {"pure-ftpd", {QString::fromLatin1(lab::kHost1Address), {}, {}, true}, 2122, runDir() + "/pure-ftpd/",
         "incoming", false},
    };
}

} // namespace

// Each real server, in the mode the setting chooses and in the other: logon; a listing with a
// link to a folder, a link to a file and a file past 4 GiB; into the linked folder and back;
// binary downloads with no button touched, byte for byte; an upload read back from the server's
// folder. A passive-only server turns an active session passive without a word to the user.
TEST_F(FtpLab, EveryServerInBothModes)
{
    const std::string random = readBytes(anonymousFile("random.bin"));
    for (const LabServer& server : labServers()) {
        for (const char* mode : {"active", "passive"}) {
            const std::string what = std::string(server.what) + ", " + mode;
            ::setenv("SONDEL_FTP_MODE", mode, 1);
            dialogs.reset();
            const auto view = openBrowser();
            ::unsetenv("SONDEL_FTP_MODE");
            view->setServerPortForTests(server.port);
            ASSERT_TRUE(connectBrowser(*view, server.logon)) << what;
            EXPECT_TRUE(dialogs.messages.empty()) << what << ": " << dialogs.messages.front().text;
            const QString status = text(*view, CFtpView::kStatusId);
            const bool passive = std::string(mode) == "passive";
            if (!passive && server.passiveOnly) {
                EXPECT_EQ(status, QStringLiteral("Active mode failed: passive mode from now on")) << what;
            } else {
                EXPECT_TRUE(status.startsWith(QStringLiteral("230"))) << what << ": " << status.toStdString();
                EXPECT_TRUE(status.endsWith(passive ? QStringLiteral("(passive mode)") : QStringLiteral("(active mode)")))
                    << what << ": " << status.toStdString();
            }

            const CReportList* remote = view->remoteList();
            const QString root = text(*view, CFtpView::kRemoteDirectoryId);
            for (const char* name : {"every-byte.bin", "incoming", "linked-file.bin", "linked-pub", "pub", "random.bin",
                                     "sparse-5g.bin"}) {
                EXPECT_NE(rowOf(remote, QString::fromLatin1(name)), -1) << what << ": no row " << name;
            }
            const int sparse = rowOf(remote, QStringLiteral("sparse-5g.bin"));
            ASSERT_NE(sparse, -1) << what;
            EXPECT_EQ(remote->rowTexts(sparse).value(1), QStringLiteral("5368709120")) << what;

            ASSERT_TRUE(doubleClickRow(*view, view->remoteList(), QStringLiteral("linked-pub"))) << what;
            EXPECT_EQ(columnTexts(remote, 0), QStringList{QStringLiteral("inner.txt")}) << what << ": the linked folder";
            {
                const WindowDriver driver(*view);
                driver.enterText(CFtpView::kRemoteDirectoryId, root);
                auto* actions = driver.control<QComboBox>(CFtpView::kActionListId);
                emit actions->activated(actions->findText(QStringLiteral("CWD Remote")));
                ASSERT_TRUE(finished(*view)) << what;
            }
            ASSERT_NE(rowOf(remote, QStringLiteral("random.bin")), -1) << what << ": back where it began";

            const struct {
                const char* name;
                std::string expected;
            } downloads[] = {{"random.bin", readBytes(server.folder + "random.bin")}, {"linked-file.bin", everyByte()}};
            for (const auto& download : downloads) {
                ASSERT_TRUE(clickRow(view->remoteList(), QString::fromLatin1(download.name))) << what;
                ASSERT_TRUE(runCommand(*view, CFtpView::kDownloadCommand)) << what;
                const std::string local = folder.file(download.name);
                EXPECT_TRUE(readBytes(local) == download.expected)
                    << what << ": " << download.name << " came as " << readBytes(local).size() << " bytes";
                std::filesystem::remove(local);
            }

            const std::string uploadName = std::string("upload-") + mode + ".bin";
            const std::string upload = everyByte() + random.substr(0, 300000);
            writeBytes(folder.file(uploadName), upload);
            view->listLocalDirectory();
            ASSERT_TRUE(doubleClickRow(*view, view->remoteList(), server.writable)) << what;
            ASSERT_TRUE(clickRow(view->localList(), QString::fromStdString(uploadName))) << what;
            ASSERT_TRUE(runCommand(*view, CFtpView::kUploadCommand)) << what;
            const std::string stored = server.folder + server.writable.toStdString() + "/" + uploadName;
            EXPECT_TRUE(readBytes(stored) == upload) << what << ": " << readBytes(stored).size() << " bytes stored";
            EXPECT_NE(rowOf(remote, QString::fromStdString(uploadName)), -1) << what << ": listed again";
            EXPECT_TRUE(dialogs.messages.empty()) << what << ": " << dialogs.messages.front().text;
            std::filesystem::remove(folder.file(uploadName));
        }
    }
}
