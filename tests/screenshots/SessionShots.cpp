#include "tests/screenshots/ModalWatch.h"
#include "tests/screenshots/RunSteps.h"
#include "tests/screenshots/ShotWriter.h"
#include "tests/screenshots/Shots.h"

#include "device/app/CMainFrame.h"
#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "tests/support/LabTopology.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// Serves events until `text` has stayed the same for `quietMs`, or `ms` have passed.
bool waitUntilSettled(const std::function<QString()>& text, int quietMs, int ms)
{
    QString last = text();
    QElapsedTimer quiet;
    quiet.start();
    return waitInEventLoop(
        [&] {
            const QString now = text();
            if (now != last) {
                last = now;
                quiet.restart();
            }
            return !now.isEmpty() && quiet.hasExpired(quietMs);
        },
        ms);
}

// lab-far's telnetd with a login and without the machine's host information, which
// with-login-telnetd.sh starts beside the lab's own on port 23.
constexpr char kLoginTelnetPort[] = "2223";

void takeTelnet(ShotContext& context)
{
    CTelnetView window(&context.frame);
    window.setPreset(QString::fromLatin1(lab::kFarName), QString::fromLatin1(kLoginTelnetPort));
    window.show();
    const WindowDriver driver(window);
    auto* status = driver.control<QLabel>(CTelnetView::kStatusLineId);
    auto* terminal = driver.control<QPlainTextEdit>(CTelnetView::kTerminalId);
    if (!status || !terminal)
        return context.writer.fail("telnet", "the Telnet window has no status line or terminal");
    if (!waitInEventLoop([&] { return status->text().endsWith(QStringLiteral(" connected")); }, 10000))
        return context.writer.fail("telnet", "no connection with lab-far's telnetd: " + status->text().toStdString());
    if (!waitUntilSettled([&] { return terminal->toPlainText(); }, 700, 10000)
        || !terminal->toPlainText().contains(QStringLiteral("login:")))
        return context.writer.fail("telnet", "lab-far's telnetd showed no login prompt");
    context.writer.save(window, "telnet");
}

// Fills in the logon dialog for lab-far's anonymous FTP, takes its picture and presses OK. Should
// the dialog not take the lab host, Cancel is pressed instead, so nothing goes to another server.
void answerLogon(ShotContext& context, QWidget& browser, bool& answered)
{
    auto* look = new QTimer(&browser);
    QObject::connect(look, &QTimer::timeout, [look, &context, &answered] {
        auto* dialog = qobject_cast<CFtpLogonDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        look->stop();
        look->deleteLater();
        answered = true;
        const WindowDriver driver(*dialog);
        const QString host = QString::fromLatin1(lab::kFarName);
        driver.enterText(CFtpLogonDlg::kHostId, host);
        auto* anonymous = driver.control<QCheckBox>(CFtpLogonDlg::kAnonymousId);
        if (anonymous && !anonymous->isChecked())
            anonymous->click();
        if (!driver.edit(CFtpLogonDlg::kHostId) || driver.edit(CFtpLogonDlg::kHostId)->text() != host) {
            context.writer.fail("ftp-logon", "the logon dialog did not take the lab host");
            driver.click(CFtpLogonDlg::kCancelId);
            return;
        }
        context.writer.save(*dialog, "ftp-logon");
        driver.click(CFtpLogonDlg::kOkId);
    });
    look->start(5);
    QTimer::singleShot(10000, look, [look] {
        look->stop();
        look->deleteLater();
    });
}

// The local side's folder: a fixed name, so that the label above its list reads the same in every
// run (the lab runs once per machine at a time). It is used only when it is a folder of this
// process's own user that nobody else may enter: in the shared /tmp nobody can then slip a link
// into it. Emptied before and removed after.
class LocalFolder {
public:
    LocalFolder()
    {
        std::error_code ignored;
        std::filesystem::create_directory(path_, ignored);
        struct stat info {};
        if (::lstat(path_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            return;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        usable_ = !ignored;
    }
    ~LocalFolder()
    {
        std::error_code ignored;
        if (usable_)
            std::filesystem::remove_all(path_, ignored);
    }
    LocalFolder(const LocalFolder&) = delete;
    LocalFolder& operator=(const LocalFolder&) = delete;

    bool usable() const { return usable_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_ = "/tmp/sondel-pictures";
    bool usable_ = false;
};

// One date for every file either side lists, so that the pictures stay the same from run to run.
void setFixedDate(const std::filesystem::path& path)
{
    using namespace std::chrono;
    std::error_code ignored;
    const sys_seconds when = sys_days{2026y / January / 5} + 9h + 30min;
    std::filesystem::last_write_time(path, file_clock::from_sys(when), ignored);
}

// The files vsftpd serves in the lab's run folder (tests/lab/peers.d/vsftpd.sh).
void dateServedFiles()
{
    const char* runDir = std::getenv("SONDEL_LAB_RUN_DIR");
    const std::filesystem::path served =
        std::filesystem::path(runDir && *runDir ? runDir : "/run/sdl-lab") / "ftp/anon";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(served, ignored))
        setFixedDate(entry.path());
}

// A local folder with a few files of a session's kind.
void fillLocalFolder(const LocalFolder& folder)
{
    const struct {
        const char* name;
        std::size_t size;
    } files[] = {{"lab-far.hps", 120}, {"link.nps", 96}, {"ping.ics", 212}, {"readme.txt", 1830}, {"trace.tcr", 174}};
    for (const auto& file : files) {
        writeBytes(folder.file(file.name), std::string(file.size, 'x'));
        setFixedDate(folder.file(file.name));
    }
    std::filesystem::create_directory(folder.path() / "results");
    setFixedDate(folder.path() / "results");
}

void takeFtp(ShotContext& context)
{
    LocalFolder local;
    if (!local.usable())
        return context.writer.fail("ftp", local.path().string() + " is not a folder of this user's own");
    fillLocalFolder(local);
    dateServedFiles();
    CFtpView window(&context.frame);
    window.setLocalRootForTests(QString::fromStdString(local.path().string()) + QLatin1Char('/'));
    window.show();
    context.dialogs.reset();
    bool answered = false;
    answerLogon(context, window, answered);
    window.commandAction(CFtpView::kConnectCommand)->trigger();
    const bool done = waitInEventLoop([&] { return !window.isBusy(); }, 60000);
    QCoreApplication::processEvents();
    if (!answered)
        return context.writer.fail("ftp", "Connect opened no logon dialog");
    if (!done || window.remoteList()->rowCount() == 0 || window.localList()->rowCount() == 0)
        return context.writer.fail("ftp", "the browser did not list both sides of lab-far's vsftpd");
    context.writer.save(window, "ftp");
    window.commandAction(CFtpView::kDisconnectCommand)->trigger();
    waitInEventLoop([&] { return !window.isBusy(); }, 60000);
}

} // namespace

void takeSessionShots(ShotContext& context)
{
    takeTelnet(context);
    takeFtp(context);
}
