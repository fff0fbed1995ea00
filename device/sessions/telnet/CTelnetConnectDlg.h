#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the host and port of a Telnet connection (template 147). Closing it with OK takes
// both texts from the fields; cancelling leaves both empty.
class CTelnetConnectDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 147;
    static constexpr int kHostId = 1064;
    static constexpr int kPortId = 1055;
    static constexpr int kConnectId = 1053;

    explicit CTelnetConnectDlg(QWidget* parent);

    const QString& hostText() const { return hostText_; }
    const QString& portText() const { return portText_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* host_;
    QLineEdit* port_;
    QString hostText_;
    QString portText_;
};
