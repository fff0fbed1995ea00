#pragma once

#include "device/scan/CPortScanWindow.h"

#include <QString>

class CMibBrowserView;
class QLabel;

// The host port scan (template 137): every open TCP port of one host that Ping, Network Scan or
// Trace Route found. Each of them owns one for its whole life and runs it for the host of a
// double-clicked row; host and progress stay from one opening to the next, the list starts empty.
// The host can go on to the MIB browser.
class CHostPortScanView : public CPortScanWindow {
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
    // The one that `owner` keeps for its life and runs for the host of a double-clicked row.
    static CHostPortScanView* embedIn(CProbeToolWindow& owner);

    // The host every probe of the next runs connects to.
    void setHost(const QString& host) { host_ = host; }
    const QString& host() const { return host_; }
    CMibBrowserView* mibBrowser() const { return mibBrowser_; }

    // Sets the host and runs the window modally.
    void runFor(const QString& host);

protected:
    void beginModalRun() override;
    std::optional<PreparedRun> prepareRun() override;

private:
    QLabel* hostStatic_;
    CMibBrowserView* mibBrowser_;
    QString host_;
};
