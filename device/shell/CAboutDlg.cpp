#include "device/shell/CAboutDlg.h"

#include "device/shell/CommandIds.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("templateId", 100);
    setWindowTitle(QStringLiteral("About Sondel"));
    auto* layout = new QVBoxLayout(this);
    for (const char* line : {"Sondel", "Version 1.2", "Network", "Tools", "Compilation"}) {
        auto* label = new QLabel(QString::fromLatin1(line), this);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", CommandId::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
