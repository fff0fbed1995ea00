#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/ScanJob.h"
#include "device/shell/CToolWindow.h"
#include "device/shell/SteppedRun.h"

#include <array>
#include <memory>

class CReportList;
class QLineEdit;
class QProgressBar;

// Network Scan (template 130): one echo to every address of a block given as a first and a last
// address in four octet fields each; one row per address with its count, the address, its
// hardware address, the round-trip time and the echoed bytes.
class CNetScanView : public CToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kStartId = 1011;
    static constexpr int kStopId = 1012;
    static constexpr int kProgressId = 1033;
    static constexpr int kListId = 1003;
    // Octets 1 to 4 of the first address, then of the last address.
    static constexpr std::array<int, 8> kOctetIds = {1000, 1004, 1005, 1006, 1007, 1008, 1009, 1010};

    explicit CNetScanView(QWidget* parent = nullptr);
    ~CNetScanView() override;

    // The host the last double-click on a row chose for the host port scan window, which comes
    // with a later tool; empty before any.
    QString lastPortScanHost() const { return lastPortScanHost_; }
    const ScanJob* job() const { return job_.get(); }
    const SteppedRun& run() const { return run_; }

signals:
    void portScanRequested(const QString& host);

protected:
    void stopWork() override;
    void showEvent(QShowEvent* event) override;

private:
    void onStart();
    int onProbeStep(int index);
    void onRowDoubleClicked();
    void setColumnWidths();

    std::array<QLineEdit*, 8> octets_{};
    QProgressBar* progress_;
    CReportList* list_;
    CNetUtil netUtil_;
    std::shared_ptr<ScanJob> job_;
    SteppedRun run_;
    QString lastPortScanHost_;
};
