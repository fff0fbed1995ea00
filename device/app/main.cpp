#include "device/app/CSondelApp.h"
#include "common/ui/qt/QtUserDialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QtUserDialogs dialogs;
    setUserDialogs(&dialogs);

    CSondelApp app;
    if (!app.InitInstance())
        return 1;
    return application.exec();
}
