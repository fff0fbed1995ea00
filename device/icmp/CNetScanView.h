#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/ScanJob.h"
#include "device/shell/window/CProbeToolWindow.h"

#include <array>
#include <memory>

class CReportList;
class QLineEdit;
class QProgressBar;

// Network Scan (template 130): one echo to every address of a block given as a first and a last
// address in four octet fields each; one row per address with its count, the address, its
// hardware address, the round-trip time and the echoed bytes.
class CNetScanView : public CProbeToolWindow {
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

    const ScanJob* job() const { return job_.get(); }

private:
    void onStart();
    int onProbeStep(int index) override;

    std::array<QLineEdit*, 8> octets_{};
    QProgressBar* progress_;
    CReportList* list_;
    CNetUtil netUtil_;
    std::shared_ptr<ScanJob> job_;
};
