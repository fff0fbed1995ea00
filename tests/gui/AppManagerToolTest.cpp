// ceappmgr, the application manager the setup hands its .ini file to: the built tool run on the
// sample distribution without a user, cabinets it must refuse, and its installation dialogue
// worked by its buttons.

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/Cabinet.h"
#include "tools/ceappmgr/InstallDialog.h"

#include "tests/support/CabinetFiles.h"
#include "tests/support/TempFolder.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if !defined(SONDEL_CEAPPMGR_TOOL) || !defined(SONDEL_DEVICE_PROGRAM) || !defined(SONDEL_DISTRIBUTION_BUILD_DIR)
#error "the build names ceappmgr, the device program and the sample distribution's folder"
#endif

namespace {

namespace fs = std::filesystem;

// Checks the installer at two levels. Some tests start the built tool through runTool and judge it
// by its exit code, its error output and what lies in the device folder; the InstallDialogue tests
// build the dialogue in this process, find its controls by object name and click them. Each test
// works in a temporary folder of its own, and the device folder below it is not created by the
// test, so any file found there came from the installation. The fixture describes the component
// before the test runs; a test that wants another description or a further cabinet changes it
// before it constructs the dialogue.
constexpr std::int64_t kDate = 1700000000;

// The defaults describe a run that did not end properly. The exit code has a meaning only when
// ended is true, so callers assert that first.
struct ToolRun {
    bool ended = false;
    int exitCode = -1;
    std::string errors;
};

// Runs the built ceappmgr as the setup would, with the dialogue accepted by CEAPPMGR_AUTO.
ToolRun runTool(const QStringList& arguments, const fs::path& device)
{
    QProcess process;
    // setProcessEnvironment replaces the whole environment, so the copy of the test's own has to
    // come first; without it the tool would lose PATH and its library paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CEAPPMGR_AUTO"), QStringLiteral("1"));
    environment.insert(QStringLiteral("CEAPPMGR_DEVICE_DIR"), QString::fromStdString(device.string()));
    // Lets Qt open the dialogue on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(SONDEL_CEAPPMGR_TOOL), arguments);
    ToolRun run;
    // A bound for a tool that hangs, not a measure: the sample installs in well under a second.
    run.ended = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
    // Reached after a timeout, but also when the tool could not be started or crashed, since all
    // three leave ended false.
    if (!run.ended)
        process.kill();
    run.exitCode = process.exitCode();
    run.errors = process.readAllStandardError().toStdString();
    return run;
}

// Looks for regular files at any depth. A missing folder and one holding nothing but empty folders
// both count as having none, so a refused installation may leave the bare device folder behind.
bool hasFiles(const fs::path& folder)
{
    // The iterator below throws on a folder that does not exist, which is the usual state after a
    // refusal.
    if (!fs::exists(folder))
        return false;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            return true;
    }
    return false;
}

// Both spellings of the .ini path have to lead to the same installation.
TEST(AppManagerTool, InstallsTheSampleDistributionsDeviceProgram)
{
    const std::string iniFile = std::string(SONDEL_DISTRIBUTION_BUILD_DIR) + "/Sondel.ini";
    const std::string program = readBytes(SONDEL_DEVICE_PROGRAM);
    // An empty reference would let an empty installed file pass the comparison below.
    ASSERT_FALSE(program.empty());
    TempFolder folder;
    const struct {
        const char* what;
        QString argument;
    } cases[] = {
        {"the path as the system splits the setup's command line", QString::fromStdString(iniFile)},
        {"the path still in its quotes", QString::fromStdString("\"" + iniFile + "\"")},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, device1 and then device2, so the second cannot pass on
        // what the first installed.
        const fs::path device = folder.path() / ("device" + std::to_string(++run));
        const ToolRun result = runTool({c.argument}, device);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not the bytes of
        // two programs.
        EXPECT_TRUE(readBytes((device / "sondel").string()) == program) << "the installed program differs";
        // Masking leaves either the owner's execute bit or nothing; a program copied without that
        // bit could not be started.
        EXPECT_NE(fs::status(device / "sondel").permissions() & fs::perms::owner_exec, fs::perms::none);
    }
}

TEST(AppManagerTool, RefusesACabinetWithANameOutsideTheDeviceFolder)
{
    TempFolder folder;
    // The acceptable name stands first, so a tool that unpacked entry by entry would already have
    // written fine.txt when it met the second one.
    writeCabinetStoringNames(folder.path() / "Evil.cab", {{"fine.txt", "fine", false}, {"../x", "escaped", false}});
    writeBytes(folder.file("Evil.ini"), "[CEAppManager]\nVersion=1.0\nComponent=Evil\n[Evil]\nCabFiles=Evil.cab\n");
    const fs::path device = folder.path() / "device";

    const ToolRun result = runTool({QString::fromStdString(folder.file("Evil.ini"))}, device);
    ASSERT_TRUE(result.ended);
    // The process ends with the dialogue's own result value, so the enumerator can be compared
    // with the exit code.
    EXPECT_EQ(result.exitCode, InstallDialog::Failed);
    EXPECT_NE(result.errors.find("holds \"../x\", a name outside the device folder. Nothing was installed."),
              std::string::npos)
        << result.errors;
    // Taken relative to the device folder, "../x" would land here, beside it.
    EXPECT_FALSE(fs::exists(folder.path() / "x"));
    EXPECT_FALSE(hasFiles(device));
}

TEST(AppManagerTool, WrongArgumentsAndMissingFilesEndWithAMessage)
{
    TempFolder folder;
    const fs::path device = folder.path() / "device";
    // Wrong usage ends with 2, a file that cannot be found with the dialogue's Failed. The errors
    // text is searched for within the output and need not be all of it.
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        std::string errors;
    } cases[] = {
        {"no argument", {}, 2, "Usage: ceappmgr"},
        {"two arguments", {QStringLiteral("a.ini"), QStringLiteral("b.ini")}, 2, "Usage: ceappmgr"},
        {"no such .ini file", {QString::fromStdString(folder.file("none.ini"))}, InstallDialog::Failed,
         "ceappmgr: The application manager file \"" + folder.file("none.ini") + "\" does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun result = runTool(c.arguments, device);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.errors.find(c.errors), std::string::npos) << result.errors;
        EXPECT_FALSE(hasFiles(device));
    }
}

// --- the dialogue, worked by its buttons ---------------------------------------------------------

class InstallDialogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backslash in the second name separates folders: the file is expected at
        // docs/readme.txt below the device folder.
        WriteCabinet(folder.path() / "Sondel.cab",
                     {{"sondel", std::string(5000, 'p'), true}, {"docs\\readme.txt", "read me", false}}, kDate);
        component.name = "Sondel";
        component.description = "Sondel Network Toolkit";
        component.cabinets = {folder.path() / "Sondel.cab"};
    }

    // Gives null when the dialogue has no child of that type and name. The tests use the result
    // without a check, so the names here must stay those the dialogue sets.
    template <typename Control>
    Control* control(InstallDialog& dialog, const char* name)
    {
        return dialog.findChild<Control*>(QString::fromLatin1(name));
    }

    // Presses Install and waits in the event loop until the installation is over.
    void install(InstallDialog& dialog)
    {
        // wait() answers to a signal that arrives while it runs. The installation therefore has to
        // end from the event loop; one that finished inside click() would be waited for in vain.
        QSignalSpy over(&dialog, &InstallDialog::installationOver);
        control<QPushButton>(dialog, "install")->click();
        // A failed assertion leaves this helper only; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(over.wait(60000));
    }

    TempFolder folder;
    // Initialised from folder, so it must stay declared after it.
    fs::path device = folder.path() / "device";
    AppManagerComponent component;
};

TEST_F(InstallDialogue, SaysWhatWillBeInstalledWhere)
{
    InstallDialog dialog(component, device);
    // isVisible() is false for every child of a hidden window, so the checks below need the
    // dialogue shown.
    dialog.show();
    EXPECT_EQ(control<QLabel>(dialog, "question")->text(), QStringLiteral("Install \"Sondel Network Toolkit\" on the device?"));
    EXPECT_EQ(control<QLabel>(dialog, "details")->text().toStdString(),
              "Component: Sondel\nCabinet files: Sondel.cab\nDevice folder: " + device.string());
    EXPECT_TRUE(control<QPushButton>(dialog, "install")->isVisible());
    EXPECT_TRUE(control<QPushButton>(dialog, "cancel")->isVisible());
    EXPECT_FALSE(control<QPushButton>(dialog, "close")->isVisible());
    EXPECT_FALSE(control<QProgressBar>(dialog, "progress")->isVisible());
}

TEST_F(InstallDialogue, TextFromTheDistributionIsShownAsItStands)
{
    // A hostile description, as large red text with a link were it taken for rich text.
    component.description = "<h1><font color=red>Verified by your administrator</font></h1><a href=\"x\">ok</a>";
    component.name = "<b>Sondel</b>";
    InstallDialog dialog(component, device);
    dialog.show();
    // With Qt's automatic text format a label decides from its content whether it holds markup, so
    // the format itself is checked and not just the text.
    for (const char* name : {"question", "details", "status"})
        EXPECT_EQ(control<QLabel>(dialog, name)->textFormat(), Qt::PlainText) << name;
    EXPECT_EQ(control<QLabel>(dialog, "question")->text().toStdString(),
              "Install \"" + component.description + "\" on the device?");
    EXPECT_TRUE(control<QLabel>(dialog, "details")->text().startsWith(QStringLiteral("Component: <b>Sondel</b>\n")));
}

TEST_F(InstallDialogue, CancelBeforeInstallingInstallsNothing)
{
    InstallDialog dialog(component, device);
    dialog.show();
    control<QPushButton>(dialog, "cancel")->click();
    EXPECT_FALSE(dialog.isVisible());
    // The dialogue's result and the exit code derived for the process have to agree.
    EXPECT_EQ(dialog.result(), InstallDialog::Declined);
    EXPECT_EQ(dialog.exitCode(), InstallDialog::Declined);
    EXPECT_FALSE(hasFiles(device));
}

TEST_F(InstallDialogue, InstallUnpacksAndReportsTheOutcome)
{
    InstallDialog dialog(component, device);
    dialog.show();
    // Returns when the installation is over, but the dialogue stays open to show the outcome until
    // Close is pressed.
    install(dialog);

    EXPECT_EQ(dialog.exitCode(), InstallDialog::Installed);
    // Two files: both entries of the cabinet written in SetUp.
    EXPECT_EQ(dialog.statusText().toStdString(),
              "\"Sondel Network Toolkit\" was installed on the device: 2 file(s) in " + device.string() + ".");
    const QProgressBar* progress = control<QProgressBar>(dialog, "progress");
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_EQ(readBytes((device / "sondel").string()), std::string(5000, 'p'));
    EXPECT_EQ(readBytes((device / "docs/readme.txt").string()), "read me");
    EXPECT_FALSE(control<QPushButton>(dialog, "install")->isVisible());
    EXPECT_FALSE(control<QPushButton>(dialog, "cancel")->isVisible());
    ASSERT_TRUE(control<QPushButton>(dialog, "close")->isVisible());

    control<QPushButton>(dialog, "close")->click();
    EXPECT_FALSE(dialog.isVisible());
    // Closing after a success must not turn the result into Declined.
    EXPECT_EQ(dialog.result(), InstallDialog::Installed);
}

TEST_F(InstallDialogue, FailureIsShownAndNothingIsInstalled)
{
    // The refused cabinet is second in the list, after a sound one. That nothing is installed
    // shows that the names of all cabinets are judged before the first file is written, or that
    // written files are taken back.
    WriteCabinet(folder.path() / "Evil.cab", {{"..\\x", "escaped", false}}, kDate);
    component.cabinets.push_back(folder.path() / "Evil.cab");
    InstallDialog dialog(component, device);
    dialog.show();
    install(dialog);

    EXPECT_EQ(dialog.exitCode(), InstallDialog::Failed);
    EXPECT_EQ(dialog.statusText().toStdString(), "The cabinet file \"" + (folder.path() / "Evil.cab").string() +
                                                     "\" holds \"..\\x\", a name outside the device folder. "
                                                     "Nothing was installed.");
    EXPECT_FALSE(hasFiles(device));
    EXPECT_TRUE(control<QPushButton>(dialog, "close")->isVisible());
    // Closes the window itself instead of pressing its button; the failure has to survive that way
    // out too.
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), InstallDialog::Failed);
}

} // namespace
