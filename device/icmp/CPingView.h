#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/PingJob.h"
#include "device/shell/window/CProbeToolWindow.h"

#include <memory>

class CReportList;
class QComboBox;
class QLineEdit;

// Ping (template 132): a chosen number of echoes of a chosen size to one host, one row per echo
// with its count, the host, its hardware address, the round-trip time and the echoed bytes.
class CPingView : public CProbeToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;
    static constexpr int kStartId = 32773;
    static constexpr int kStopId = 32774;
    static constexpr int kHostId = 1004;
    static constexpr int kPacketSizeId = 1005;
    static constexpr int kRepliesId = 1006;
    static constexpr int kListId = 1007;

    explicit CPingView(QWidget* parent = nullptr);

    // The current run's job record, for tests.
    const PingJob* job() const { return job_.get(); }

private:
    void onStart();
    int onProbeStep(int index) override;
    int selectedPacketSizeEntry() const;

    QLineEdit* host_;
    QComboBox* packetSize_;
    QLineEdit* replies_;
    CReportList* list_;
    CNetUtil netUtil_;
    std::shared_ptr<PingJob> job_;
};
