// What the tools keep between starts: each window reopened on the same settings file shows its last
// values, "Reset to defaults" the template's, a host used appears in its field's completer, secrets
// stay out of the file, the environment wins over it, a tool opened from another's row starts from
// the template, and a real second program finds what the first one kept.
#include "device/app/CMainFrame.h"
#include "device/app/ToolMemory.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CNsLookupView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/window/RecentHostCompleter.h"
#include "device/shell/window/ToolHandOff.h"
#include "platform/qt/QtSettingsFile.h"
#include "tests/gui/FakeNetworkTest.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a control shows: an edit's or combo box's text, "1" or "0" for a button's tick.
QString shown(QWidget* control)
{
    // A null control passes through every cast as null, so a wrong control id turns up in the
    // failure as "(no control)" and does not crash.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QStringLiteral("(no control)");
}

// Sets a control as the user would: types into an edit, picks a combo box entry, clicks a button
// ("1": a radio button or a box that should end up ticked).
void change(QWidget* control, const QString& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // setText() does not count as typing for Qt: textChanged is emitted, textEdited is not.
        // Tests that need real typing send key clicks.
        edit->setText(value);
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
        // The value must match an entry exactly, blanks included. An unknown text gives index -1,
        // which leaves the box without a selection.
        box->setCurrentIndex(box->findText(value));
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Clicks only when the state differs, and clicks instead of setting the tick so that the
        // clicked signal is sent as for a user. A ticked radio button cannot be cleared this way:
        // its group keeps it ticked until another one is clicked.
        if (button->isChecked() != (value == QStringLiteral("1")))
            button->click();
    }
}

// Runs `work` on the next modal window that comes up (a tool window, or a dialog it opens).
void whenModal(std::function<void(QDialog&)> work)
{
    // Has to be called before the window is opened, since opening blocks: the timer then fires
    // inside the window's own event loop. If nothing is modal at that moment, `work` is dropped
    // without a word, so callers have to check for themselves that it ran. Whatever `work` holds
    // by reference must live until then.
    QTimer::singleShot(0, [work = std::move(work)] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            work(*modal);
    });
}

class ToolMemoryTest : public FakeNetworkTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, then restart() opens the store on the temporary folder.
        FakeNetworkTest::SetUp();
        restart();
    }
    // Runs before the fixture's members are destroyed, so the global pointer never refers to a
    // store that is gone.
    void TearDown() override { platform::setSettingsStore(nullptr); }

    // Follows the layout below the configuration folder, so a program started with XDG_CONFIG_HOME
    // set to this folder uses the same file.
    std::string path() const { return folder.file("sondel/sondel.conf"); }
    // A new start of the program: the file read again from scratch.
    void restart()
    {
        // The order matters. The global pointer is cleared first, so nobody reaches a dying store,
        // and the old store is destroyed before the new one reads the file. A plain assignment
        // would build the new one while the old one still exists.
        platform::setSettingsStore(nullptr);
        store.reset();
        store = std::make_unique<platform::QtSettingsFile>(path(), [](const std::string&) {});
        platform::setSettingsStore(store.get());
    }

    // Chooses `commandId` in a main window, runs `work` in the tool window and closes it.
    void inTool(int commandId, const std::function<void(QDialog&)>& work)
    {
        CMainFrame frame;
        frame.show();
        bool ran = false;
        // Capturing by reference is fine here, because openTool() does not return until the tool
        // has closed. accept() at the end is what closes it and lets the call return.
        whenModal([&](QDialog& tool) {
            work(tool);
            ran = true;
            tool.accept();
        });
        frame.openTool(commandId);
        // Catches the case where no tool window came up: the work would then have been skipped and
        // its expectations never checked.
        ASSERT_TRUE(ran) << commandId;
    }

    // Declared before the store, so the folder is removed only after the store has been destroyed.
    TempFolder folder;
    std::unique_ptr<platform::QtSettingsFile> store;
    // Built with the fixture, before SetUp() sets a store, and kept across restart(): only the
    // store is replaced there, not this object.
    ToolMemory memory;
};

// One control and the value to give it, written the way change() takes it and shown() returns it:
// a text, a combo box entry, or "1" for a tick.
struct Field {
    int controlId;
    const char* value;
};
struct ToolCase {
    const char* tool;
    int commandId;
    std::vector<Field> fields;
};

TEST_F(ToolMemoryTest, EachToolShowsItsLastValuesAfterARestartAndTheTemplatesAfterReset)
{
    // The values should differ from the template's, or the check after the restart would pass with
    // nothing kept. The " 256k" keeps its leading blank because it has to match the combo box
    // entry.
    const std::vector<ToolCase> cases = {
        {"Ping", CommandId::Ping,
         {{CPingView::kHostId, "ping.example"}, {CPingView::kPacketSizeId, " 256k"}, {CPingView::kRepliesId, "7"}}},
        {"Network Scan", CommandId::NetworkScan,
         {{CNetScanView::kOctetIds[0], "10"}, {CNetScanView::kOctetIds[2], "2"}, {CNetScanView::kOctetIds[7], "99"}}},
        {"Trace Route", CommandId::TraceRoute,
         {{CTraceRouteView::kHostId, "trace.example"}, {CTraceRouteView::kMaxHopsId, "12"}}},
        {"TCP PortScan", CommandId::TcpPortScan,
         {{CNetPortScanView::kStartAddressId, "198.51.100.7"}, {CNetPortScanView::kEndAddressId, "198.51.100.9"},
          {CNetPortScanView::kSlowId, "1"}, {CNetPortScanView::kRangeModeId, "1"},
          {CNetPortScanView::kPortListId, "21,22"}, {CNetPortScanView::kFirstPortId, "20"},
          {CNetPortScanView::kLastPortId, "25"}}},
        {"NSLookup", CommandId::NSLookup, {{CNsLookupView::kHostId, "lookup.example"}}},
        {"MIB Browser", CommandId::MibBrowser,
         {{CMibBrowserView::kHostId, "agent.example"}, {CMibBrowserView::kObjectIdId, "1.1.0"}}},
        {"FTP", CommandId::Ftp, {{CFtpView::kAsciiId, "1"}}},
    };
    for (const ToolCase& tool : cases) {
        SCOPED_TRACE(tool.tool);
        QStringList defaults;
        inTool(tool.commandId, [&](QDialog& window) {
            for (const Field& field : tool.fields) {
                // Each default is read just before its own field is changed, but after the fields
                // listed above it were. A field must therefore not depend on an earlier one: with
                // the fast button listed after the slow one, its default would be noted as "0",
                // since ticking slow had already cleared it.
                defaults << shown(findById(&window, "controlId", field.controlId));
                change(findById(&window, "controlId", field.controlId), QString::fromLatin1(field.value));
            }
        });
        restart();
        inTool(tool.commandId, [&](QDialog& window) {
            for (const Field& field : tool.fields)
                EXPECT_EQ(shown(findById(&window, "controlId", field.controlId)), QString::fromLatin1(field.value))
                    << field.controlId;
            QAction* reset = actionById(window, CommandId::ResetToDefaults);
            ASSERT_NE(reset, nullptr);
            // The reset has to show in the open window at once, which the loop below checks
            // against the defaults noted in the first round.
            reset->trigger();
            for (std::size_t i = 0; i < tool.fields.size(); ++i)
                EXPECT_EQ(shown(findById(&window, "controlId", tool.fields[i].controlId)), defaults[static_cast<int>(i)]);
        });
        restart();
        // A third start, with no change made by the test since the reset: the template's values
        // must have replaced the kept ones in the file, not just in the window.
        inTool(tool.commandId, [&](QDialog& window) {
            for (std::size_t i = 0; i < tool.fields.size(); ++i)
                EXPECT_EQ(shown(findById(&window, "controlId", tool.fields[i].controlId)), defaults[static_cast<int>(i)]);
        });
    }
}

TEST_F(ToolMemoryTest, OpeningAndClosingAWindowWritesNothing)
{
    inTool(CommandId::Ping, [](QDialog&) {});
    inTool(CommandId::TcpPortScan, [](QDialog&) {});
    // The file itself must be absent. A tool that stored its unchanged values on closing would
    // have created it.
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(ToolMemoryTest, TheCommunityIsKeptOnlyWhenTheUserAsks)
{
    // Opens the browser, sets the community and the tick, closes it and restarts, so the next look
    // can only find what was written to the file.
    const auto browseWith = [this](const char* community, bool remember) {
        inTool(CommandId::MibBrowser, [&](QDialog& window) {
            change(findById(&window, "controlId", CMibBrowserView::kCommunityId), QString::fromLatin1(community));
            change(findById(&window, "controlId", CMibBrowserView::kRememberId), remember ? "1" : "0");
        });
        restart();
    };
    const auto communityShown = [this] {
        QString community;
        inTool(CommandId::MibBrowser, [&](QDialog& window) {
            community = shown(findById(&window, "controlId", CMibBrowserView::kCommunityId));
        });
        return community;
    };
    browseWith("not-kept", false);
    // Without the tick the window is back at the template's community. The file is searched as
    // well, because a stored but unused value would not show in the window.
    EXPECT_EQ(communityShown(), QStringLiteral("mirlon"));
    EXPECT_EQ(readBytes(path()).find("not-kept"), std::string::npos);

    browseWith("kept-one", true);
    EXPECT_EQ(communityShown(), QStringLiteral("kept-one"));
    {
        // The settings were read before the variable was set, so the environment has to be looked
        // up when the window opens. The kept value returns once the variable goes out of scope.
        ScopedEnvironment fromEnvironment("SONDEL_SNMP_COMMUNITY", "from-environment");
        EXPECT_EQ(communityShown(), QStringLiteral("from-environment"));
    }
    // Taking the tick away forgets the community at once.
    browseWith("kept-one", false);
    EXPECT_EQ(communityShown(), QStringLiteral("mirlon"));
    EXPECT_EQ(readBytes(path()).find("kept-one"), std::string::npos);
}

TEST_F(ToolMemoryTest, TheFtpLogonKeepsServerUserAndSecurityButNeverThePassword)
{
    // Two modal windows lie over each other here. The work for the logon is queued from inside the
    // FTP window, before the action that opens the dialog and blocks.
    const auto logOn = [this](const std::function<void(QDialog&)>& work) {
        inTool(CommandId::Ftp, [&](QDialog& window) {
            whenModal([&](QDialog& logon) {
                work(logon);
                // The work may have accepted the dialog already. It is rejected only if still
                // open, so that a logon that was merely looked at starts no connection.
                if (logon.isVisible())
                    logon.reject();
            });
            actionById(window, CFtpView::kConnectCommand)->trigger();
        });
    };
    // A refused connection to the loopback is all the accepted logon leads to.
    logOn([](QDialog& logon) {
        change(findById(&logon, "controlId", CFtpLogonDlg::kHostId), QStringLiteral("127.0.0.1"));
        change(findById(&logon, "controlId", CFtpLogonDlg::kUserId), QStringLiteral("alice"));
        change(findById(&logon, "controlId", CFtpLogonDlg::kPasswordId), QStringLiteral("pw-secret"));
        change(findById(&logon, "controlId", CFtpLogonDlg::kSecurityId), QStringLiteral("TLS required"));
        static_cast<QDialog&>(logon).accept();
    });
    restart();
    QString server;
    QString user;
    QString password;
    QString security;
    QStringList recent;
    logOn([&](QDialog& logon) {
        server = shown(findById(&logon, "controlId", CFtpLogonDlg::kHostId));
        security = shown(findById(&logon, "controlId", CFtpLogonDlg::kSecurityId));
        user = shown(findById(&logon, "controlId", CFtpLogonDlg::kUserId));
        password = shown(findById(&logon, "controlId", CFtpLogonDlg::kPasswordId));
        // If the field has no such completer the list stays empty, and the comparison below fails
        // in place of a null access.
        if (auto* completer = findById(&logon, "controlId", CFtpLogonDlg::kHostId)->findChild<RecentHostCompleter*>())
            recent = completer->hosts();
    });
    EXPECT_EQ(server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(user, QStringLiteral("alice"));
    // The password field comes up empty, and the search of the raw file below makes sure the
    // password was not written under some other entry either.
    EXPECT_EQ(password, QString());
    EXPECT_EQ(security, QStringLiteral("TLS required"));
    EXPECT_EQ(recent, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(readBytes(path()).find("pw-secret"), std::string::npos);
    {
        ScopedEnvironment fromEnvironment("SONDEL_FTP_HOST", "192.0.2.21");
        logOn([&](QDialog& logon) { server = shown(findById(&logon, "controlId", CFtpLogonDlg::kHostId)); });
        EXPECT_EQ(server, QStringLiteral("192.0.2.21"));
    }
}

TEST_F(ToolMemoryTest, TheTelnetConnectDialogKeepsHostAndPort)
{
    const auto connectWith = [this](const std::function<void(QDialog&)>& work) {
        CMainFrame frame;
        frame.show();
        // inTool() does not fit here: the first modal window is the connect dialog and not the
        // tool. The second timer is queued while the dialog is still being handled, so when it
        // fires the dialog is closed and the terminal is the active modal window.
        whenModal([&](QDialog& dialog) {
            work(dialog);
            // The terminal comes up after the dialog: close it too.
            whenModal([](QDialog& terminal) { terminal.accept(); });
            if (dialog.isVisible())
                dialog.reject();
        });
        frame.openTool(CommandId::Telnet);
    };
    connectWith([](QDialog& dialog) {
        change(findById(&dialog, "controlId", CTelnetConnectDlg::kHostId), QStringLiteral("127.0.0.1"));
        change(findById(&dialog, "controlId", CTelnetConnectDlg::kPortId), QStringLiteral("1"));
        // Accepted with no peer on the loopback's port 1: the run only shows its failure.
        static_cast<QDialog&>(dialog).accept();
    });
    restart();
    QString host;
    QString port;
    // Only reads the fields. The dialog is still open afterwards, so connectWith() rejects it and
    // no second connect is tried.
    connectWith([&](QDialog& dialog) {
        host = shown(findById(&dialog, "controlId", CTelnetConnectDlg::kHostId));
        port = shown(findById(&dialog, "controlId", CTelnetConnectDlg::kPortId));
    });
    EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(port, QStringLiteral("1"));
}

TEST_F(ToolMemoryTest, AUsedHostIsOfferedByItsFieldAndCanBeForgotten)
{
    // No replies asked: Start uses the host and probes nothing.
    for (const char* host : {"alpha.example", "beta.example"}) {
        // Each host gets a window of its own, alpha first and beta second, so the order of use is
        // certain.
        inTool(CommandId::Ping, [host](QDialog& window) {
            WindowDriver driver(window);
            driver.enterText(CPingView::kHostId, host);
            driver.click(CPingView::kStartId);
        });
    }
    restart();
    inTool(CommandId::Ping, [](QDialog& window) {
        QLineEdit* host = WindowDriver(window).edit(CPingView::kHostId);
        ASSERT_NE(host->completer(), nullptr);
        auto* recent = host->findChild<RecentHostCompleter*>();
        ASSERT_NE(recent, nullptr);
        // The host used last comes first.
        EXPECT_EQ(recent->hosts(), (QStringList{QStringLiteral("beta.example"), QStringLiteral("alpha.example")}));
        // Typing the start of a host offers it; Delete on it in the list forgets it.
        host->clear();
        window.activateWindow();
        // QLineEdit brings up its completer only while it has the focus, so the window is
        // activated and the field focused before typing.
        host->setFocus();
        // Real key clicks are needed: text set by change() would not count as edited and would
        // open no list.
        QTest::keyClicks(host, QStringLiteral("al"));
        QCompleter* completer = host->completer();
        ASSERT_TRUE(completer->popup()->isVisible());
        // "al" fits alpha.example and not beta.example, so one of the two hosts is left.
        ASSERT_EQ(completer->completionCount(), 1);
        // The index comes from the completion model, which holds the filtered rows the list shows.
        // Row 0 is alpha.example there, while in the full list row 0 is beta.example.
        completer->popup()->setCurrentIndex(completer->completionModel()->index(0, 0));
        QTest::keyClick(completer->popup(), Qt::Key_Delete);
        EXPECT_EQ(recent->hosts(), QStringList{QStringLiteral("beta.example")});
    });
    restart();
    // Looked at again after a restart: the host must be gone from the file, not only from the list
    // that was open.
    inTool(CommandId::Ping, [](QDialog& window) {
        auto* recent = WindowDriver(window).edit(CPingView::kHostId)->findChild<RecentHostCompleter*>();
        ASSERT_NE(recent, nullptr);
        EXPECT_EQ(recent->hosts(), QStringList{QStringLiteral("beta.example")});
    });
}

TEST_F(ToolMemoryTest, ToolsOpenedFromAnotherStartFromTheTemplate)
{
    inTool(CommandId::MibBrowser, [](QDialog& window) {
        // Gives the menu's browser values of its own, each different from what the handed-off one
        // should show, and ticks the box so that the community is kept.
        change(findById(&window, "controlId", CMibBrowserView::kHostId), QStringLiteral("menu-agent.example"));
        change(findById(&window, "controlId", CMibBrowserView::kObjectIdId), QStringLiteral("2.2"));
        change(findById(&window, "controlId", CMibBrowserView::kCommunityId), QStringLiteral("kept-one"));
        change(findById(&window, "controlId", CMibBrowserView::kRememberId), QStringLiteral("1"));
    });
    restart();
    // Declared before the tool that is made for it and alive until the test ends, across both
    // openings.
    QWidget owner;
    HandedOffTool* scan = toolHandOff().make(HandOff::HostPortScan, owner);
    ASSERT_NE(scan, nullptr);
    // Opens the same tool object on one address each time. The work is queued first, because
    // open() blocks until the window is closed.
    const auto openScan = [&](const std::function<void(QDialog&)>& work) {
        whenModal([&](QDialog& window) {
            work(window);
            window.accept();
        });
        scan->presetFor(QStringLiteral("192.0.2.50"), QString());
        scan->open();
    };
    openScan([](QDialog& window) {
        change(findById(&window, "controlId", CHostPortScanView::kPortListId), QStringLiteral("21,22"));
        change(findById(&window, "controlId", CHostPortScanView::kSlowId), QStringLiteral("1"));
    });
    restart();
    QString ports;
    QString fast;
    QString mibHost;
    QString objectId;
    QString community;
    // The second opening comes after a restart. An empty port list and the fast button ticked mean
    // that "21,22" and the slow choice of the first opening were not carried over.
    openScan([&](QDialog& window) {
        ports = shown(findById(&window, "controlId", CHostPortScanView::kPortListId));
        fast = shown(findById(&window, "controlId", CHostPortScanView::kFastId));
        // Queued before the click below, which opens the browser from within the scan window and
        // does not return until it is closed.
        whenModal([&](QDialog& mib) {
            mibHost = shown(findById(&mib, "controlId", CMibBrowserView::kHostId));
            objectId = shown(findById(&mib, "controlId", CMibBrowserView::kObjectIdId));
            community = shown(findById(&mib, "controlId", CMibBrowserView::kCommunityId));
            // If the handed-off browser stored its fields, this "4.1" would replace the menu's
            // "2.2" and show in the last check.
            change(findById(&mib, "controlId", CMibBrowserView::kObjectIdId), QStringLiteral("4.1"));
            mib.accept();
        });
        WindowDriver(window).click(CHostPortScanView::kMibBrowserId);
    });
    EXPECT_EQ(ports, QString());
    EXPECT_EQ(fast, QStringLiteral("1"));
    // The address comes from the scan's preset and the object id is the template's empty one, so
    // neither is the menu's value. The community is the exception: the user asked to keep it, so
    // it comes along.
    EXPECT_EQ(mibHost, QStringLiteral("192.0.2.50"));
    EXPECT_EQ(objectId, QString());
    EXPECT_EQ(community, QStringLiteral("kept-one"));
    // What the handed-off browser was used with leaves the menu's browser as it was.
    restart();
    inTool(CommandId::MibBrowser, [](QDialog& window) {
        EXPECT_EQ(shown(findById(&window, "controlId", CMibBrowserView::kHostId)), QStringLiteral("menu-agent.example"));
        EXPECT_EQ(shown(findById(&window, "controlId", CMibBrowserView::kObjectIdId)), QStringLiteral("2.2"));
    });
}

TEST_F(ToolMemoryTest, TheMainWindowKeepsItsSize)
{
    {
        // The first window is closed and destroyed inside the block, before restart() replaces the
        // store. The size can then reach the second window only through the file.
        CMainFrame frame;
        frame.show();
        frame.resize(300, 420);
        frame.close();
    }
    restart();
    CMainFrame frame;
    frame.show();
    EXPECT_EQ(frame.size(), QSize(300, 420));
}

// The half of the next test that runs as a program of its own: it types into Ping and closes it.
TEST(ToolMemoryChild, TypesIntoPing)
{
    // In an ordinary run the variable is missing and the test skips itself, so it never touches
    // the user's own settings file.
    if (qEnvironmentVariableIsEmpty("SONDEL_TOOL_MEMORY_CHILD"))
        GTEST_SKIP() << "run by TheNextProgramFindsWhatTheFirstKept";
    // The default path depends on the environment, which the parent points at its temporary
    // folder. Declared outside the block so that it outlives the memory and the window using it.
    platform::QtSettingsFile settings(platform::QtSettingsFile::defaultPath());
    platform::setSettingsStore(&settings);
    {
        ToolMemory memory;
        CMainFrame frame;
        frame.show();
        whenModal([](QDialog& tool) {
            change(findById(&tool, "controlId", CPingView::kHostId), QStringLiteral("child.example"));
            change(findById(&tool, "controlId", CPingView::kRepliesId), QStringLiteral("4"));
            tool.accept();
        });
        frame.openTool(CommandId::Ping);
    }
    // Comes after the block, so the tool memory and the main window are destroyed while the store
    // is still in place, and before `settings` itself goes.
    platform::setSettingsStore(nullptr);
}

TEST_F(ToolMemoryTest, TheNextProgramFindsWhatTheFirstKept)
{
    QProcess child;
    // Starts from the parent's environment so that the program still finds its libraries, then
    // overrides three variables. The offscreen platform lets it run without a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder.path().string()));
    environment.insert(QStringLiteral("SONDEL_TOOL_MEMORY_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    // Runs this very test program again. The filter picks the one child test, so the second
    // program does not start a third.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ToolMemoryChild.TypesIntoPing")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A skipped test also exits with 0, so this shows only that nothing failed. Whether the child
    // typed anything is shown by the values below.
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // The fixture's store was loaded before the child ran, so the file has to be read again to see
    // what was written to it.
    restart();
    inTool(CommandId::Ping, [](QDialog& window) {
        EXPECT_EQ(shown(findById(&window, "controlId", CPingView::kHostId)), QStringLiteral("child.example"));
        EXPECT_EQ(shown(findById(&window, "controlId", CPingView::kRepliesId)), QStringLiteral("4"));
    });
}

} // namespace
