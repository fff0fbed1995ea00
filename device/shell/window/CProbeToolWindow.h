#pragma once

#include "device/shell/window/CToolWindow.h"
#include "device/shell/run/ProbePipeline.h"
#include "device/shell/run/WorkerRun.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CReportList;
class QPushButton;

// A tool window that probes in a stepped run (Ping, Network Scan, Trace Route, the port scans).
// Its worker does each step's waiting; the window only shows each result as a row. The run is
// stopped when the window closes, and a result row's host is offered to the host port scan
// window, which the tool hand-off makes (ToolHandOff.h).
class CProbeToolWindow : public CToolWindow {
    Q_OBJECT
public:
    CProbeToolWindow(int templateId, QWidget* parent);
    // The worker is stopped and joined before anything of the window goes.
    ~CProbeToolWindow() override;

    const WorkerRun& run() const { return run_; }
    // The host the last double-click on a row chose for the host port scan window; empty before any.
    QString lastPortScanHost() const { return lastPortScanHost_; }

signals:
    void portScanRequested(const QString& host);

protected:
    // User-interface thread: shows the result of step `index` (WM_PROBE_STEP); 0 goes on, 1 ends
    // the run.
    virtual int onProbeStep(int index) = 0;
    // User-interface thread: any other message of the run whose record is `job`.
    virtual int onRunMessage(int message, JobControl& job);
    // Start: runs `body` on a worker over the fresh record `job` (a tool's thread procedure,
    // which does every wait and leaves each step's result in the record, never touching a
    // widget). False when a run is in progress; a worker that cannot be started closes the
    // window.
    bool startRun(std::shared_ptr<JobControl> job, WorkerRun::Body body);
    // A step's failure path: the run ends with the step's answer 1 and Start works again.
    void abandonRun() { run_.abandon(); }
    void stopWork() override;

    // Start and Stop buttons; `onStopped` follows a Stop that ended a run still going. A
    // double-click on `list` offers the host `hostOfRow` names of its first selected row, or an
    // empty host when no row is selected, to the host port scan that this window keeps for its
    // life from the tool hand-off.
    void wireRunButtons(QPushButton* start, QPushButton* stop, std::function<void()> onStart,
                        std::function<void()> onStopped = {});
    void offerHostOnDoubleClick(CReportList* list, std::function<QString(const QStringList& row)> hostOfRow);
    // Inserts a row of narrow texts at `index` and brings it into view.
    static void showRow(CReportList* list, int index, const std::vector<std::string>& texts);

private:
    void requestPortScan(const QString& host);

    WorkerRun run_;
    QString lastPortScanHost_;
};
