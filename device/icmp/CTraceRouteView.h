#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/TraceJob.h"
#include "device/shell/window/CProbeToolWindow.h"

#include <memory>

class CReportList;
class QLineEdit;

// Trace Route (template 136): echoes with a growing time-to-live, one per hop, one row per hop
// with the hop number, the round-trip time and the node that answered.
class CTraceRouteView : public CProbeToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 136;
    static constexpr int kHostId = 1027;
    static constexpr int kStartId = 1028;
    static constexpr int kStopId = 1029;
    static constexpr int kMaxHopsId = 1030;
    static constexpr int kListId = 1031;

    explicit CTraceRouteView(QWidget* parent = nullptr);

    const TraceJob* job() const { return job_.get(); }

private:
    void onStart();
    int onProbeStep(int index) override;

    QLineEdit* host_;
    QLineEdit* maxHops_;
    CReportList* list_;
    CNetUtil netUtil_;
    std::shared_ptr<TraceJob> job_;
};
