/*
 * Asks for a host and a port in a modal dialog and hands both over as typed, without checking
 * them. The caller runs the dialog and then reads the two texts, which are filled on acceptance
 * only.
 */
#include "device/sessions/telnet/CTelnetConnectDlg.h"

#include "device/shell/window/ScreenFit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CTelnetConnectDlg::CTelnetConnectDlg(QWidget* parent)
    : QDialog(parent), host_(new QLineEdit(QStringLiteral("192.168.1.1"), this)), port_(new QLineEdit(this))
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("Dialog"));
    setModal(true);

    host_->setProperty("controlId", kHostId);
    port_->setProperty("controlId", kPortId);
    auto* connectButton = new QPushButton(QStringLiteral("Connect"), this);
    connectButton->setProperty("controlId", kConnectId);
    connectButton->setDefault(true);
    // accept is virtual, so the click reaches the override below, which takes the texts.
    connect(connectButton, &QPushButton::clicked, this, &QDialog::accept);

    // Host field wide, port field narrow beside it, the button centred below, as in the template.
    auto* layout = new QGridLayout(this);
    // Wider than the handheld's screen at some fonts: the prompt wraps over the host field.
    auto* prompt = new QLabel(QStringLiteral("Enter Hostname or IP Address:"), this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt, 0, 0, Qt::AlignBottom);
    layout->addWidget(new QLabel(QStringLiteral("Port:"), this), 0, 1, Qt::AlignBottom);
    layout->addWidget(host_, 1, 0);
    layout->addWidget(port_, 1, 1);
    layout->addWidget(connectButton, 2, 0, 1, 2, Qt::AlignHCenter);
    // Spare width is shared 9 to 2 between host and port. The empty row 3 takes the spare height,
    // which keeps the fields together at the top.
    layout->setColumnStretch(0, 9);
    layout->setColumnStretch(1, 2);
    layout->setRowStretch(3, 1);
}

void CTelnetConnectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Done at each show, so that the owner's current size counts. window() gives the top-level
    // window even when the parent is a widget inside it.
    if (QWidget* owner = parentWidget())
        fitWithinScreen(*this, owner->window()->size());
}

void CTelnetConnectDlg::accept()
{
    // Taken before the base call, which closes the dialog and emits accepted(), so a slot on that
    // signal already finds both texts.
    hostText_ = host_->text();
    portText_ = port_->text();
    QDialog::accept();
}
