// ceappmgr: our stand-in for the device synchronisation software's application manager. The
// setup starts it with one argument, the quoted path of an application-manager .ini file; it
// reads the file, asks the user whether to install the component it names, unpacks the
// component's cabinet files into the device folder, and ends.
//
// Settings (AppManagerIni.h): CEAPPMGR_DEVICE_DIR, the device folder; CEAPPMGR_AUTO=1, accept
// the dialogue without a user.

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/InstallDialog.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <iostream>

namespace {

constexpr int kUsage = 2;

int fail(const std::string& text, bool autoAccept)
{
    std::cerr << "ceappmgr: " << text << '\n';
    if (!autoAccept) {
        // The text may quote the distribution's files: shown as it stands, never as rich text.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Manager"), QString::fromStdString(text));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return InstallDialog::Failed;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool autoAccept = AutoAcceptFrom(std::getenv(AutoVariable));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::cerr << "Usage: ceappmgr \"<application manager .ini file>\"\n"
                     "Installs the component that the .ini file names into the device folder\n"
                     "(CEAPPMGR_DEVICE_DIR; CEAPPMGR_AUTO=1 installs without asking).\n";
        return kUsage;
    }
    try {
        const std::filesystem::path iniFile = UnquotedArgument(arguments[1].toStdString());
        InstallDialog dialog(ReadAppManagerIni(iniFile), DeviceFolder());
        dialog.setAutoAccept(autoAccept);
        dialog.exec();
        return dialog.exitCode();
    } catch (const std::exception& error) {
        return fail(error.what(), autoAccept);
    }
}
