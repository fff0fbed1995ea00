#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/PingJob.h"
#include "device/icmp/RoundTripHistory.h"
#include "device/shell/window/CProbeToolWindow.h"

#include <memory>

class CReportList;
class CRoundTripGraph;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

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
    // Beside the list: "until Stop", and the graph of the echoes on a page of its own.
    static constexpr int kUntilStopId = 1201;
    static constexpr int kPagesId = 1202;
    static constexpr int kGraphId = 1203;

    explicit CPingView(QWidget* parent = nullptr);

    // The current run's job record, for tests.
    const PingJob* job() const { return job_.get(); }
    // What the graph is handed: every echo the list has shown since it was last emptied.
    const RoundTripHistory& history() const { return history_; }

private:
    void onStart();
    int onProbeStep(int index) override;
    int selectedPacketSizeEntry() const;
    // The graph follows the list's rows, the run's and a loaded file's alike.
    void takeRow(int row);

    QLineEdit* host_;
    QComboBox* packetSize_;
    QLineEdit* replies_;
    QCheckBox* untilStop_;
    CReportList* list_;
    QTabWidget* pages_;
    CRoundTripGraph* graph_;
    RoundTripHistory history_;
    CNetUtil netUtil_;
    std::shared_ptr<PingJob> job_;
};
