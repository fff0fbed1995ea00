#include "device/app/CSondelApp.h"
#include "device/app/ToolMemory.h"
#include "platform/qt/QtSettingsFile.h"
#include "common/ui/qt/QtUserDialogs.h"
#include "device/app/ControlNames.h"
#include "device/shell/window/ReachableWindows.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    makeEveryWindowReachable(application, unlabelledControlName);
    QtUserDialogs dialogs;
    setUserDialogs(&dialogs);
    platform::QtSettingsFile settings(platform::QtSettingsFile::defaultPath());
    platform::setSettingsStore(&settings);
    ToolMemory memory;

    CSondelApp app;
    if (!app.InitInstance())
        return 1;
    return application.exec();
}
