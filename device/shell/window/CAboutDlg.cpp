#include "device/shell/window/CAboutDlg.h"

#include "device/shell/window/CommandIds.h"
#include "device/shell/window/ProgramVersion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("templateId", 100);
    setWindowTitle(QStringLiteral("About Sondel"));
    auto* layout = new QVBoxLayout(this);
    const QString version = QStringLiteral("Version ") + QString::fromLatin1(kProgramVersion);
    for (const QString& line : {QStringLiteral("Sondel"), version, QStringLiteral("Network"), QStringLiteral("Tools"),
                                QStringLiteral("Compilation")}) {
        auto* label = new QLabel(line, this);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", CommandId::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
