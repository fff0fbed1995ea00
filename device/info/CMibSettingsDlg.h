#pragma once

#include "device/info/SnmpSettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// The MIB browser's SNMP settings (template 160): the version, and for version 3 the user,
// security level, protocols, passphrases and context. The browser keeps what OK leaves for as
// long as it is open; the passphrases are never written anywhere.
class CMibSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 160;
    static constexpr int kVersionId = 1402;
    static constexpr int kUserId = 1403;
    static constexpr int kLevelId = 1404;
    static constexpr int kAuthProtocolId = 1405;
    static constexpr int kAuthPassphraseId = 1406;
    static constexpr int kPrivProtocolId = 1407;
    static constexpr int kPrivPassphraseId = 1408;
    static constexpr int kContextId = 1409;
    static constexpr int kOkId = 1410;
    static constexpr int kCancelId = 1411;

    CMibSettingsDlg(const snmp::Settings& settings, QWidget* parent);
    ~CMibSettingsDlg() override;

    // What the fields say; the passphrases are in it only until the caller takes them.
    snmp::Settings settings() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void enableForChoices();

    QComboBox* version_;
    QLineEdit* user_;
    QComboBox* level_;
    QComboBox* authProtocol_;
    QLineEdit* authPassphrase_;
    QComboBox* privProtocol_;
    QLineEdit* privPassphrase_;
    QLineEdit* context_;
};
