#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/TraceJob.h"
#include "device/icmp/TraceRounds.h"
#include "device/shell/window/CProbeToolWindow.h"

#include <memory>

class CReportList;
class CRoundTripGraph;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;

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
    // Beside the list: the trace repeated in rounds, the hop table in the list, and a graph of
    // one chosen hop on a page of its own.
    static constexpr int kRoundsId = 1211;
    static constexpr int kUntilStopId = 1212;
    static constexpr int kPagesId = 1213;
    static constexpr int kHopChoiceId = 1214;
    static constexpr int kHopGraphId = 1215;

    explicit CTraceRouteView(QWidget* parent = nullptr);

    const TraceJob* job() const { return job_.get(); }
    // The rounds of the current run, hop by hop.
    const TraceRounds& rounds() const { return rounds_; }
    // Whether the list shows the hop table of several rounds (else one round's hops).
    bool showsRounds() const { return showsRounds_; }

private:
    void onStart();
    int onProbeStep(int index) override;
    void showRound(const TraceJob& job, int hop);
    // The list's columns: the hop table of several rounds, or one round's three.
    void showColumnsFor(bool rounds);
    void showChosenHop();
    void save();

    QLineEdit* host_;
    QLineEdit* maxHops_;
    QLineEdit* roundsField_;
    QCheckBox* untilStop_;
    CReportList* list_;
    QTabWidget* pages_;
    QComboBox* hopChoice_;
    CRoundTripGraph* hopGraph_;
    TraceRounds rounds_;
    bool showsRounds_ = false;
    CNetUtil netUtil_;
    std::shared_ptr<TraceJob> job_;
};
