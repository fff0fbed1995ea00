#include "common/ui/qt/QtUserDialogs.h"
#include "setup/SetupError.h"
#include "setup/fMain.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The designed "MS Sans Serif" 8 pt: the desktop's sans at the same size.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);
    QtUserDialogs dialogs;
    setUserDialogs(&dialogs);

    TfmSetup setup(QCoreApplication::applicationDirPath().toStdString() + "/");
    try {
        setup.FormCreate();
    } catch (const SetupError& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Error"), QString::fromStdString(error.what()));
        return 1;
    }
    if (setup.handedOver())
        return 0;
    setup.show();
    return QApplication::exec();
}
