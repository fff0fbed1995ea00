/*
 * Checks the main window from its menus down to the text of its start view, and then the start of
 * the application object. Menus and toolbar are read through their QActions, whose commandId
 * property ties an entry to its command. The start view is given a made-up adapter source and
 * judged by the lines it records while painting, so those tests show the window and force a
 * repaint first. The application tests call InitInstance directly, once with socket failure
 * simulated through an environment variable.
 */
#include "device/app/CMainFrame.h"
#include "device/app/CSondelApp.h"
#include "device/shell/start/CStartView.h"
#include "device/shell/window/CommandIds.h"
#include "device/app/ToolCatalog.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Gives an empty list when no menu has the title, so a caller must check the size before it
// indexes. The title includes the mnemonic sign, as in "&Scan", because text() returns it
// unchanged.
QList<QAction*> menuItems(CMainFrame& frame, const QString& title)
{
    for (QAction* top : frame.menuBar()->actions()) {
        if (top->text() == title && top->menu())
            return top->menu()->actions();
    }
    return {};
}

// The hardware address and the gateway are the same for each adapter made here, and no DHCP server
// is set, which is why the start view is expected to paint "not presented DHCP".
platform::AdapterInfo adapter(std::string name, std::string description, unsigned type, std::string ip)
{
    platform::AdapterInfo info;
    info.name = std::move(name);
    info.description = std::move(description);
    info.type = type;
    info.hardwareAddress = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0A};
    info.ipAddress = std::move(ip);
    info.gateway = "192.0.2.1";
    return info;
}

} // namespace

TEST(MainFrame, HasTheTitleTheMenusAndTheirCommands)
{
    CMainFrame frame;
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("sondel"));

    struct Item {
        const char* menu;
        const char* text; // empty: separator
        int commandId;
    };
    // Rows of one menu must stand in the order the menu shows them, since each is compared by its
    // position. A command id of 0 marks a separator.
    const Item expected[] = {
        {"&Scan", "Network Scan", CommandId::NetworkScan},
        {"&Scan", "TCP PortScan", CommandId::TcpPortScan},
        {"&Scan", "", 0},
        {"&Scan", "E&xit", CommandId::Exit},
        {"Analyze", "Ping", CommandId::Ping},
        {"Analyze", "NSLookup", CommandId::NSLookup},
        {"Analyze", "Trace Route", CommandId::TraceRoute},
        {"Analyze", "MIB Browser", CommandId::MibBrowser},
        {"Analyze", "Protocol Statistic", CommandId::ProtocolStatistic},
        {"Extras", "Telnet", CommandId::Telnet},
        {"Extras", "FTP", CommandId::Ftp},
        {"Extras", "", 0},
        {"Extras", "About Sondel...", CommandId::About},
    };
    QStringList titles;
    for (QAction* top : frame.menuBar()->actions())
        titles << top->text();
    EXPECT_EQ(titles, (QStringList{"&Scan", "Analyze", "Extras"}));

    // Counts the table rows seen so far for each menu; a title not met before starts at 0. The
    // four "&Scan" rows are compared with items 0 to 3 and leave the count at 4.
    std::map<QString, int> position;
    for (const Item& item : expected) {
        const QList<QAction*> items = menuItems(frame, QString::fromLatin1(item.menu));
        const int index = position[QString::fromLatin1(item.menu)]++;
        // Stops the test before the index below can run past a menu that is too short.
        ASSERT_LT(index, items.size()) << item.text;
        QAction* action = items[index];
        if (item.commandId == 0) {
            EXPECT_TRUE(action->isSeparator()) << item.menu << " item " << index;
            continue;
        }
        EXPECT_EQ(action->text(), QString::fromLatin1(item.text));
        EXPECT_EQ(action->property("commandId").toInt(), item.commandId) << item.text;
    }
    // The loop above finds missing or misplaced items; comparing the counts also finds extra ones
    // after the last expected item.
    for (const auto& [menu, count] : position)
        EXPECT_EQ(menuItems(frame, menu).size(), count) << menu.toStdString();
}

TEST(MainFrame, OnlyCommandsWithAToolWindowAreEnabled)
{
    CMainFrame frame;
    for (QAction* top : frame.menuBar()->actions()) {
        for (QAction* action : top->menu()->actions()) {
            if (action->isSeparator())
                continue;
            const int id = action->property("commandId").toInt();
            // An empty factory means that no tool window exists for the command. Exit is named
            // separately because it is enabled without having a factory.
            const bool opensSomething = id == CommandId::Exit || static_cast<bool>(toolFactory(id));
            EXPECT_EQ(action->isEnabled(), opensSomething) << action->text().toStdString();
        }
    }
}

TEST(MainFrame, ToolbarAboutOpensTheAboutBox)
{
    CMainFrame frame;
    frame.show();
    QToolBar* bar = frame.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* about = nullptr;
    for (QAction* action : bar->actions()) {
        if (action->property("commandId").toInt() == CommandId::About)
            about = action;
    }
    ASSERT_NE(about, nullptr);

    QStringList texts;
    int templateId = 0;
    // Has to be set before the trigger, which does not return until the box closes. The timer
    // fires in the box's own event loop, reads what is needed while the box still exists, and then
    // closes it.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        templateId = modal->property("templateId").toInt();
        for (QLabel* label : modal->findChildren<QLabel*>())
            texts << label->text();
        qobject_cast<QDialog*>(modal)->accept();
    });
    about->trigger(); // runs the box modally until the timer closes it
    EXPECT_EQ(templateId, 100);
    EXPECT_EQ(texts, (QStringList{"Sondel", "Version 1.2", "Network", "Tools", "Compilation"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is destroyed when it closes";
}

TEST(StartView, PaintsTheAdapterLinesAndReadsTheListOnEveryPaint)
{
    CMainFrame frame;
    int reads = 0;
    // The counter is captured by reference and goes up each time the view asks for the list, which
    // is how the test sees whether a paint used fresh data.
    frame.startView()->setAdapterSource([&reads]() -> std::optional<std::vector<platform::AdapterInfo>> {
        ++reads;
        // The two adapters have opposite gaps: eth0 has no description, eth1 has no IP address and
        // a type the view has no name for.
        return std::vector<platform::AdapterInfo>{adapter("eth0", "", 6, "192.0.2.10"),
                                                  adapter("eth1", "Second card", 71, "")};
    });
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.startView()->repaint();
    // An empty description leaves its line out, so eth0 has seven lines and eth1 eight. An empty
    // IP address keeps its line and reads "not presented".
    const QStringList expected = {"local NIC information:",
                                  "eth0", "Ethernet", "IP addresses:", "192.0.2.10",
                                  "02-00-00-00-00-0A MAC", "192.0.2.1 Gateway", "not presented DHCP",
                                  "eth1", "Second card", "Unknown", "IP addresses:", "not presented",
                                  "02-00-00-00-00-0A MAC", "192.0.2.1 Gateway", "not presented DHCP"};
    EXPECT_EQ(frame.startView()->paintedLines(), expected);

    // Showing the window may already have painted any number of times, so the test compares with
    // the count just before the repaint and not with a fixed number.
    const int before = reads;
    frame.startView()->repaint();
    EXPECT_EQ(reads, before + 1) << "nothing is cached between paints";
}

TEST(StartView, PaintsOnlyTheHeadingWhenTheListCannotBeRead)
{
    CMainFrame frame;
    // An optional without a value stands for a list that could not be read, which is not the same
    // as a list with no adapters in it.
    frame.startView()->setAdapterSource([] { return std::optional<std::vector<platform::AdapterInfo>>{}; });
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.startView()->repaint();
    EXPECT_EQ(frame.startView()->paintedLines(), QStringList{"local NIC information:"});
}

TEST(SondelApp, RefusesToStartWithoutSockets)
{
    // Must exist before InitInstance runs, so that the error message is recorded for the checks
    // below.
    RecordingUserDialogs dialogs;
    dialogs.reset();
    setenv("SONDEL_SIMULATE_SOCKET_FAILURE", "1", 1);
    CSondelApp app;
    EXPECT_FALSE(app.InitInstance());
    // Taken back at once, because the variable would otherwise make the next test's InitInstance
    // fail in the same process.
    unsetenv("SONDEL_SIMULATE_SOCKET_FAILURE");
    EXPECT_EQ(app.mainFrame(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Fehler beim Initialisieren der Windows-Sockets.");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
}

TEST(SondelApp, StartsWithTheMainWindowShown)
{
    CSondelApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.mainFrame(), nullptr);
    EXPECT_TRUE(app.mainFrame()->isVisible());
    // QSettings objects made without names take their place from the organization name, so
    // changing this text would make them look elsewhere.
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Local AppWizard-Generated Applications"));
}
