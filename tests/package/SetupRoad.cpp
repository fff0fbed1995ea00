// The setup's road over an installed distribution, as a user walks it: the welcome page, the
// agreement accepted, Finish, and the application manager that the registry stand-ins name run
// to its end. The setup reads everything from the folder given and from the registry stand-ins
// the environment leads to; what the manager installs is for the caller to check.
//
// Usage: setup_road SETUP_FOLDER
// Exit status 0 when the wizard handed over and closed without a message, 1 otherwise.
#include "setup/SetupError.h"
#include "setup/fMain.h"
#include "setup/frContainer.h"
#include "setup/frLicense.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include <iostream>
#include <string>

namespace {

int fail(const std::string& text)
{
    std::cerr << "setup_road: " << text << '\n';
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return fail("usage: setup_road SETUP_FOLDER");
    std::string setupFolder = argv[1];
    if (!setupFolder.ends_with('/'))
        setupFolder += '/';
    RecordingUserDialogs dialogs;

    TfmSetup window(setupFolder);
    try {
        window.FormCreate();
    } catch (const SetupError& error) {
        return fail(std::string("the start-up failed: ") + error.what());
    }
    window.show();
    TfrmContainter* wizard = window.Container();
    wizard->btNext->click();
    auto* license = dynamic_cast<TfrmLicense*>(wizard->CurrentPage());
    if (license == nullptr)
        return fail("the welcome page did not lead to the agreement");
    license->rbAccept->click();
    wizard->btNext->click();
    if (wizard->btFinish->isHidden() || !wizard->btFinish->isEnabled())
        return fail("the agreement did not lead to Finish");
    wizard->btFinish->click(); // returns once the application manager has ended

    for (const RecordingUserDialogs::Message& message : dialogs.messages)
        std::cerr << "setup_road: message \"" << message.text << "\" (" << message.caption << ")\n";
    if (!dialogs.messages.empty())
        return fail("the setup showed a message");
    if (!window.handedOver() || window.isVisible())
        return fail("the setup did not hand over to the application manager and close");
    std::cout << "setup_road: handed over to " << window.AppMgrPath() << '\n';
    return 0;
}
