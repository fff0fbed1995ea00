/*
 * Asks the user for host, user, password and TLS mode in a modal dialog that can be shown
 * repeatedly. Each exec() refills the widgets from the stored values and the defaults, and
 * accept() copies the widgets back into those members before the dialog closes. The caller then
 * collects the password through takePassword(), which hands it out once. Default host and
 * anonymous password come from environment variables, with built-in fallbacks.
 */
#include "device/sessions/ftp/CFtpLogonDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace {

// An empty variable counts as unset, so both cases give `fallback`. The text is converted into a
// QString of its own, so the pointer from getenv is not kept.
QString settingOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return QString::fromLocal8Bit(value && *value ? value : fallback);
}

} // namespace

CFtpLogonDlg::CFtpLogonDlg(QWidget* parent)
    : QDialog(parent),
      host_(new QLineEdit(this)),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      anonymous_(new QCheckBox(QStringLiteral("Anonym"), this)),
      security_(new QComboBox(this))
{
    setProperty("templateId", kTemplateId);
    setWindowTitle(QStringLiteral("Dialog"));
    setModal(true);

    host_->setProperty("controlId", kHostId);
    user_->setProperty("controlId", kUserId);
    password_->setProperty("controlId", kPasswordId);
    password_->setEchoMode(QLineEdit::Password);
    anonymous_->setProperty("controlId", kAnonymousId);
    security_->setProperty("controlId", kSecurityId);
    // In the order of CFtpClient::TlsMode.
    security_->addItems({QStringLiteral("Plain FTP"), QStringLiteral("TLS when offered"), QStringLiteral("TLS required")});
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setProperty("controlId", kOkId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setProperty("controlId", kCancelId);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked, unlike toggled, fires on user action only, so setting the box from code would not
    // overwrite the user and password fields.
    connect(anonymous_, &QCheckBox::clicked, this, &CFtpLogonDlg::onAnonymousClicked);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter Hostname or IP Address"), this), 0, 0, 1, 2);
    layout->addWidget(host_, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("User-ID"), this), 2, 0, 1, 2);
    layout->addWidget(user_, 3, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Password"), this), 4, 0, 1, 2);
    layout->addWidget(password_, 5, 0, 1, 2);
    layout->addWidget(anonymous_, 6, 0, 1, 2);
    layout->addWidget(security_, 7, 0, 1, 2);
    layout->addWidget(ok, 8, 0);
    layout->addWidget(cancel, 8, 1);
    // Row 9 holds no widget; it takes the spare height, so the rows above stay together when the
    // dialog grows.
    layout->setRowStretch(9, 1);
}

QString CFtpLogonDlg::defaultHost()
{
    return settingOr("SONDEL_FTP_HOST", "ftp.debian.org");
}

QString CFtpLogonDlg::anonymousPassword()
{
    return settingOr("SONDEL_FTP_ANONYMOUS_PASSWORD", "sondel@example.com");
}

// Empties the member, so a second call returns an empty string until accept() stores a password
// again.
QString CFtpLogonDlg::takePassword()
{
    QString password = passwordText_;
    passwordText_.clear();
    return password;
}

int CFtpLogonDlg::exec()
{
    host_->setText(defaultHost());
    user_->setText(userText_);
    // A password is never kept from one logon to the next; the anonymous one is no secret.
    passwordText_.clear();
    // The check box keeps its state between runs, so the password text and its echo mode are
    // derived from it here.
    const bool anonymous = anonymous_->isChecked();
    password_->setText(anonymous ? anonymousPassword() : QString());
    password_->setEchoMode(anonymous ? QLineEdit::Normal : QLineEdit::Password);
    // The enum value serves as the index: Required is 2 and selects "TLS required".
    security_->setCurrentIndex(static_cast<int>(tlsMode_));
    return QDialog::exec();
}

void CFtpLogonDlg::onAnonymousClicked(bool checked)
{
    if (checked) {
        user_->setText(QStringLiteral("anonymous"));
        password_->setText(anonymousPassword());
        // The anonymous password is an e-mail address by custom, not a secret.
        password_->setEchoMode(QLineEdit::Normal);
    } else {
        user_->clear();
        password_->clear();
        password_->setEchoMode(QLineEdit::Password);
    }
}

void CFtpLogonDlg::accept()
{
    // Everything is stored before QDialog::accept() ends the exec() loop, so the caller finds the
    // values in place when exec() returns.
    hostText_ = host_->text();
    userText_ = user_->text();
    passwordText_ = password_->text();
    password_->clear();
    tlsMode_ = static_cast<CFtpClient::TlsMode>(security_->currentIndex());
    QDialog::accept();
}
