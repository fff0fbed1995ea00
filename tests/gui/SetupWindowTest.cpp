// The setup window over setup folders of the test's own: start-up and its failures, the window's
// size with and without the title band, Cancel's question, paging keys on the agreement page, and
// the hand-off to an application manager that is a small script recording its command line.
#include "setup/SetupError.h"
#include "setup/fMain.h"
#include "setup/frContainer.h"
#include "setup/frLicense.h"
#include "setup/uScramble.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

const std::string kEnglish = "[English]\n0.ConfirmQuit=Leave %APPNAME%?\n0.NoActiveSync=No manager for %APPNAME%\n"
                             "2.EULA=EULA\n2.Accept=yes\n2.DoNotAccept=no\n";

// A setup folder (with a blank in its path, as "Program Files" has) and a registry stand-in.
class SetupWindowTest : public ::testing::Test {
public:
    SetupWindowTest()
    {
        std::filesystem::create_directory(root.path() / "My Setup");
        setupFolder = (root.path() / "My Setup").string() + "/";
        registry = root.file("registry.reg");
        writeBytes(setupFolder + "CV.INI", "[Setup Info]\nRes_file=Resources.dat\nini_file=Sondel.ini\n");
        writeBytes(setupFolder + "Sondel.ini", "[CEAppManager]\nVersion=1.0\n");
        writeBytes(setupFolder + "EULA_English.txt", std::string(200, 'x') + std::string(400, '\n') + "end");
    }

    void writeResources(const std::string& general, const std::string& languages = kEnglish)
    {
        const std::string plain = "[General]\nAppName=Sondel %APPNAME%\nCompanyName=Corvane\nDef_Lang=English\n"
                                  + general + languages;
        TEncodedStream stream(setupFolder + "Resources.dat", StreamMode::Create, BuiltInScrambleKey());
        stream.Write(plain.data(), plain.size());
    }
    // An application manager: a script that writes its arguments, one a line, next to itself.
    std::string installManager()
    {
        const std::string manager = root.file("app manager.sh");
        writeBytes(manager, "#!/bin/sh\nfor argument in \"$@\"; do echo \"$argument\"; done > \"" + root.file("ran.txt")
                                + "\"\n");
        std::filesystem::permissions(manager, std::filesystem::perms::owner_all);
        setManager(manager);
        return manager;
    }
    void setManager(const std::string& path)
    {
        writeBytes(registry, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App "
                             "Paths\\CEAPPMGR.EXE]\n@=\"" + path + "\"\n");
    }
    // The text of the failure the start-up ends with, or empty when it starts.
    std::string startUpFailure(TfmSetup& window)
    {
        try {
            window.FormCreate();
        } catch (const SetupError& error) {
            return error.what();
        }
        return {};
    }

    TempFolder root;
    std::string setupFolder;
    std::string registry;
    // The registry stand-in is this file alone: the system-wide folders named hold none.
    ScopedEnvironment registrySetting{"SONDEL_REGISTRY_FILE", root.file("registry.reg")};
    ScopedEnvironment systemRegistryFolders{"XDG_CONFIG_DIRS", root.path().string()};
    RecordingUserDialogs dialogs;
};

} // namespace

TEST_F(SetupWindowTest, StartUpFailsWithTheTextOfItsStep)
{
    const std::string missing =
        "Setup Wizard could not find the necessery resource files. The setup process will terminate!";
    const struct {
        const char* what;
        std::function<void(SetupWindowTest&)> arrange;
        std::string failure;
    } cases[] = {
        {"no CV.INI", [](SetupWindowTest& t) { std::filesystem::remove(t.setupFolder + "CV.INI"); }, missing},
        {"no ini_file",
         [](SetupWindowTest& t) { writeBytes(t.setupFolder + "CV.INI", "[Setup Info]\nRes_file=Resources.dat\n"); },
         missing},
        {"no application manager .ini", [](SetupWindowTest& t) { std::filesystem::remove(t.setupFolder + "Sondel.ini"); },
         missing},
        {"a start language without a section",
         [](SetupWindowTest& t) { t.writeResources("Use1=1\n", "[German]\n"); }, "Language not in the list!"},
        {"no application manager", [](SetupWindowTest& t) { std::filesystem::remove(t.registry); },
         "No manager for Sondel %APPNAME%"},
        {"an application manager key without a path", [](SetupWindowTest& t) { t.setManager(""); },
         "No manager for Sondel %APPNAME%"},
        {"a side picture of no known kind",
         [](SetupWindowTest& t) {
             writeBytes(t.setupFolder + "side.png", "png");
             t.writeResources("Use1=1\nSetupImage=side.png\n");
         },
         "Unknown picture file extension (.png)"},
    };
    for (const auto& c : cases) {
        writeResources("Use1=1\n");
        writeBytes(setupFolder + "CV.INI", "[Setup Info]\nRes_file=Resources.dat\nini_file=Sondel.ini\n");
        writeBytes(setupFolder + "Sondel.ini", "[CEAppManager]\n");
        installManager();
        c.arrange(*this);
        TfmSetup window(setupFolder);
        EXPECT_EQ(startUpFailure(window), c.failure) << c.what;
    }
}

TEST_F(SetupWindowTest, StartsWithItsCaptionAndWithoutTheTitleBandIsShorter)
{
    installManager();
    for (const auto& [style, height] : {std::pair{1, 406}, std::pair{2, 406}, std::pair{0, 406 - 49}, std::pair{256, 406 - 49}}) {
        writeResources("Use1=1\nStyle=" + std::to_string(style) + "\n");
        TfmSetup window(setupFolder);
        ASSERT_EQ(startUpFailure(window), "") << style;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Setup Wizard - Sondel %APPNAME%")) << "taken literally";
        EXPECT_EQ(window.width(), 575) << style;
        EXPECT_EQ(window.height(), height) << style;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(std::abs(window.geometry().center().x() - screen.center().x()), 1) << "centred, " << style;
        EXPECT_LE(std::abs(window.geometry().center().y() - screen.center().y()), 1) << "centred, " << style;
    }
}

TEST_F(SetupWindowTest, CancelAsksBeforeItCloses)
{
    installManager();
    writeResources("Use1=1\n");
    TfmSetup window(setupFolder);
    ASSERT_EQ(startUpFailure(window), "");
    window.show();
    dialogs.messageAnswer = MessageAnswer::No;
    window.Container()->btCancel->click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Leave Sondel %APPNAME%?");
    EXPECT_EQ(dialogs.messages[0].caption, "Confirm");
    EXPECT_TRUE(window.isVisible());
    dialogs.messageAnswer = MessageAnswer::Yes;
    window.Container()->btCancel->click();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SetupWindowTest, FinishHandsTheIniFileToTheManagerAndCloses)
{
    installManager();
    writeResources("Use3=1\n");
    TfmSetup window(setupFolder);
    ASSERT_EQ(startUpFailure(window), "");
    window.show();
    window.Container()->btFinish->click();
    EXPECT_FALSE(window.isVisible());
    // The folder's blank stays inside the one argument.
    EXPECT_EQ(readBytes(root.file("ran.txt")), setupFolder + "Sondel.ini\n");
}

TEST_F(SetupWindowTest, AStaleManagerPathShowsTheSystemErrorAndKeepsTheWizard)
{
    installManager();
    writeResources("Use3=1\n");
    TfmSetup window(setupFolder);
    ASSERT_EQ(startUpFailure(window), "");
    window.show();
    setManager(root.file("gone.sh"));
    std::filesystem::remove(root.file("app manager.sh"));
    window.Container()->btFinish->click();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text.rfind("System Error.  Code: 2.", 0), 0u) << dialogs.messages[0].text;
}

TEST_F(SetupWindowTest, WithoutAnyPageTheHandOffHappensAtOnce)
{
    installManager();
    writeResources("");
    TfmSetup window(setupFolder);
    ASSERT_EQ(startUpFailure(window), "");
    EXPECT_TRUE(window.handedOver());
    EXPECT_EQ(readBytes(root.file("ran.txt")), setupFolder + "Sondel.ini\n");

    std::filesystem::remove(registry);
    TfmSetup without(setupFolder);
    EXPECT_EQ(startUpFailure(without), "No manager for Sondel %APPNAME%") << "looked up before the hand-off";
}

TEST_F(SetupWindowTest, AManagerThatFillsItsPipesIsWaitedForAndTheWizardGoesOn)
{
    // More than a pipe holds on each stream, then the record that it ran to its end.
    const std::string manager = root.file("chatty manager.sh");
    writeBytes(manager, "#!/bin/sh\nhead -c 1048576 /dev/zero\nhead -c 1048576 /dev/zero >&2\necho ended > \""
                            + root.file("ran.txt") + "\"\n");
    std::filesystem::permissions(manager, std::filesystem::perms::owner_all);
    setManager(manager);
    writeResources("Use3=1\n");
    TfmSetup window(setupFolder);
    ASSERT_EQ(startUpFailure(window), "");
    window.show();
    window.Container()->btFinish->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.handedOver());
    EXPECT_EQ(readBytes(root.file("ran.txt")), "ended\n");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SetupWindowTest, AFailedHandOffWithoutAnyPageEndsTheStartUpWithItsMessage)
{
    installManager();
    setManager(root.file("gone.sh"));
    writeResources("");
    TfmSetup window(setupFolder);
    const std::string failure = startUpFailure(window);
    EXPECT_EQ(failure.rfind("System Error.  Code: 2.", 0), 0u) << failure;
    EXPECT_FALSE(window.handedOver());
    EXPECT_TRUE(dialogs.messages.empty()) << "shown once, by the start-up's error box";
}

TEST_F(SetupWindowTest, PagingKeysOnTheAgreementPageScrollTheText)
{
    installManager();
    writeResources("Use2=1\n");
    TfmSetup window(setupFolder);
    ASSERT_EQ(startUpFailure(window), "");
    window.show();
    QApplication::setActiveWindow(&window);
    auto* license = dynamic_cast<TfrmLicense*>(window.Container()->CurrentPage());
    ASSERT_NE(license, nullptr);
    license->rbDoNotAccept->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), license->rbDoNotAccept);
    QTest::keyClick(license->rbDoNotAccept, Qt::Key_PageDown);
    EXPECT_EQ(QApplication::focusWidget(), license->RichEdit1);
    EXPECT_GT(license->RichEdit1->verticalScrollBar()->value(), 0);
}

#if defined(SONDEL_CEAPPMGR_TOOL) && defined(SONDEL_DEVICE_PROGRAM) && defined(SONDEL_DISTRIBUTION_BUILD_DIR)
TEST_F(SetupWindowTest, TheSampleDistributionInstallsTheBuiltProgramThroughTheApplicationManager)
{
    // The whole road: the sample distribution in a folder with a blank, the wizard walked to
    // Finish, the real ceappmgr accepting without a user and unpacking into a device folder.
    std::filesystem::remove_all(setupFolder);
    std::filesystem::copy(SONDEL_DISTRIBUTION_BUILD_DIR, setupFolder, std::filesystem::copy_options::recursive);
    setManager(SONDEL_CEAPPMGR_TOOL);
    const std::string device = root.file("device");
    ::setenv("CEAPPMGR_AUTO", "1", 1);
    ::setenv("CEAPPMGR_DEVICE_DIR", device.c_str(), 1);

    TfmSetup window(setupFolder);
    ASSERT_EQ(startUpFailure(window), "");
    window.show();
    TfrmContainter* wizard = window.Container();
    wizard->btNext->click();
    auto* license = dynamic_cast<TfrmLicense*>(wizard->CurrentPage());
    ASSERT_NE(license, nullptr);
    license->rbAccept->click();
    wizard->btNext->click();
    wizard->btFinish->click(); // waits until the application manager has ended
    ::unsetenv("CEAPPMGR_AUTO");
    ::unsetenv("CEAPPMGR_DEVICE_DIR");

    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(readBytes(device + "/sondel"), readBytes(SONDEL_DEVICE_PROGRAM));
}
#endif
