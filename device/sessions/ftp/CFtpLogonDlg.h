#pragma once

#include "device/sessions/ftp/CFtpClient.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

// Asks for the FTP server, the user and the password (template 149). Every opening starts from
// the default server; the user and the "Anonym" box stay from the last logon. A password is the
// browser's only for the logon it is asked for: takePassword() hands it over and forgets it.
class CFtpLogonDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 149;
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;
    static constexpr int kHostId = 1069;
    static constexpr int kUserId = 1070;
    static constexpr int kPasswordId = 1071;
    static constexpr int kAnonymousId = 1044;
    // "Plain FTP", "TLS when offered" (the default), "TLS required"; kept between openings.
    static constexpr int kSecurityId = 1080;

    explicit CFtpLogonDlg(QWidget* parent);

    // The settings SONDEL_FTP_HOST and SONDEL_FTP_ANONYMOUS_PASSWORD, or built-in defaults.
    static QString defaultHost();
    static QString anonymousPassword();

    const QString& hostText() const { return hostText_; }
    const QString& userText() const { return userText_; }
    QString takePassword();
    CFtpClient::TlsMode tlsMode() const { return tlsMode_; }

    int exec() override;
    void accept() override;

private:
    void onAnonymousClicked(bool checked);

    QLineEdit* host_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* anonymous_;
    QComboBox* security_;
    CFtpClient::TlsMode tlsMode_ = CFtpClient::TlsMode::WhenOffered;
    QString hostText_;
    QString userText_;
    QString passwordText_;
};
