#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/PingJob.h"
#include "device/shell/CToolWindow.h"
#include "device/shell/SteppedRun.h"

#include <memory>

class CReportList;
class QComboBox;
class QLineEdit;

// Ping (template 132): a chosen number of echoes of a chosen size to one host, one row per echo
// with its count, the host, its hardware address, the round-trip time and the echoed bytes.
class CPingView : public CToolWindow {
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
    ~CPingView() override;

    // The host the last double-click on a row chose for the host port scan window, which comes
    // with a later tool; empty before any.
    QString lastPortScanHost() const { return lastPortScanHost_; }
    // The run's job and control record, for tests.
    const PingJob* job() const { return job_.get(); }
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
    int selectedPacketSizeEntry() const;

    QLineEdit* host_;
    QComboBox* packetSize_;
    QLineEdit* replies_;
    CReportList* list_;
    CNetUtil netUtil_;
    std::shared_ptr<PingJob> job_;
    SteppedRun run_;
    QString lastPortScanHost_;
};
