#pragma once

#include "device/scan/CPortScanWindow.h"

#include <QString>

class QLabel;

// The host port scan (template 137): every open TCP port of one host that Ping, Network Scan or
// Trace Route found. Each of them keeps one for its whole life (through the tool hand-off) and
// runs it for the host of a double-clicked row; host and progress stay from one opening to the
// next, the list starts empty and the port fields as the template has them. The host can go on to the MIB browser.
class CHostPortScanView : public CPortScanWindow, public HandedOffTool {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 137;
    static constexpr int kHostStaticId = 1036;
    static constexpr int kPortListId = 1037;
    static constexpr int kFirstPortId = 1038;
    static constexpr int kLastPortId = 1039;
    static constexpr int kMibBrowserId = 1044;
    static constexpr int kStopId = 1041;
    static constexpr int kStartId = 1042;
    static constexpr int kProgressId = 1040;
    static constexpr int kListId = 1045;

    explicit CHostPortScanView(QWidget* parent = nullptr);

    // The host every probe of the next runs connects to.
    void setHost(const QString& host) { host_ = host; }
    const QString& host() const { return host_; }

    // Handed off from a row of Ping, Network Scan or Trace Route: its host, no port.
    void presetFor(const QString& host, const QString& /*port*/) override { setHost(host); }
    void open() override { exec(); }

protected:
    void beginModalRun() override;
    std::optional<PreparedRun> prepareRun() override;

private:
    QLabel* hostStatic_;
    HandedOffTool* mibBrowser_; // from the tool hand-off; nullptr where none is filled in
    QString host_;
};
