#include "tests/screenshots/ShotWriter.h"
#include "tests/screenshots/Shots.h"

#include "setup/SetupError.h"
#include "setup/fMain.h"
#include "setup/frContainer.h"
#include "setup/frLicense.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>

namespace {

// The setup program's own font (setup/main.cpp), for as long as it lives.
class SetupFont {
public:
    SetupFont() : previous_(QApplication::font())
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(8);
        QApplication::setFont(font);
    }
    ~SetupFont() { QApplication::setFont(previous_); }
    SetupFont(const SetupFont&) = delete;
    SetupFont& operator=(const SetupFont&) = delete;

private:
    QFont previous_;
};

// A registry stand-in that names the application manager, for as long as it lives; the user's
// own stand-in is left alone.
class RegistryStandIn {
public:
    explicit RegistryStandIn(const std::string& appManager)
    {
        writeBytes(folder_.file("registry.reg"),
                   "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App "
                   "Paths\\CEAPPMGR.EXE]\n@=\"" + appManager + "\"\n");
        ::setenv("SONDEL_REGISTRY_FILE", folder_.file("registry.reg").c_str(), 1);
    }
    ~RegistryStandIn() { ::unsetenv("SONDEL_REGISTRY_FILE"); }
    RegistryStandIn(const RegistryStandIn&) = delete;
    RegistryStandIn& operator=(const RegistryStandIn&) = delete;

private:
    TempFolder folder_;
};

TfrmLicense* licensePage(const TfrmContainter& container)
{
    for (TfrmWizardBase* page : container.Pages()) {
        if (auto* license = dynamic_cast<TfrmLicense*>(page))
            return license;
    }
    return nullptr;
}

} // namespace

void takeSetupShots(ShotWriter& writer, const std::string& distribution, const std::string& appManager)
{
    const SetupFont font;
    const RegistryStandIn registry(appManager);
    TfmSetup setup(distribution + "/");
    try {
        setup.FormCreate();
    } catch (const SetupError& error) {
        for (const char* name : {"setup-welcome", "setup-license", "setup-finish"})
            writer.fail(name, std::string("the setup did not start: ") + error.what());
        return;
    }
    setup.show();
    TfrmContainter* container = setup.Container();
    writer.save(setup, "setup-welcome");

    container->btNext->click();
    TfrmLicense* license = licensePage(*container);
    if (!license || !license->isVisible()) {
        writer.fail("setup-license", "Next did not lead to the agreement page");
        writer.fail("setup-finish", "no agreement page to accept");
        return;
    }
    license->rbAccept->click();
    writer.save(setup, "setup-license");

    container->btNext->click();
    if (!container->btFinish->isVisible())
        return writer.fail("setup-finish", "accepting the agreement did not lead to the finish page");
    writer.save(setup, "setup-finish");
}
