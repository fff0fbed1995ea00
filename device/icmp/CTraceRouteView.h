#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/TraceJob.h"
#include "device/shell/CToolWindow.h"
#include "device/shell/SteppedRun.h"

#include <memory>

class CReportList;
class QLineEdit;

// Trace Route (template 136): echoes with a growing time-to-live, one per hop, one row per hop
// with the hop number, the round-trip time and the node that answered.
class CTraceRouteView : public CToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 136;
    static constexpr int kHostId = 1027;
    static constexpr int kStartId = 1028;
    static constexpr int kStopId = 1029;
    static constexpr int kMaxHopsId = 1030;
    static constexpr int kListId = 1031;
    // Every hop's echo: 32 bytes with the hop as TTL; flags 7 select the echo with options.
    static constexpr int kEchoDataSize = 32;
    static constexpr std::uint8_t kEchoFlags = 7;

    explicit CTraceRouteView(QWidget* parent = nullptr);
    ~CTraceRouteView() override;

    // The host the last double-click on a row chose for the host port scan window, which comes
    // with a later tool; empty before any.
    QString lastPortScanHost() const { return lastPortScanHost_; }
    const TraceJob* job() const { return job_.get(); }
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

    QLineEdit* host_;
    QLineEdit* maxHops_;
    CReportList* list_;
    CNetUtil netUtil_;
    std::shared_ptr<TraceJob> job_;
    SteppedRun run_;
    QString lastPortScanHost_;
};
