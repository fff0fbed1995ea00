#pragma once

#include "device/shell/CToolWindow.h"
#include "device/shell/SteppedRun.h"

#include <QString>

// A tool window that probes in a stepped run (Ping, Network Scan, Trace Route, the port scans):
// it owns the run, stops it when the window closes, and offers a result row's host to the host
// port scan window.
class CProbeToolWindow : public CToolWindow {
    Q_OBJECT
public:
    CProbeToolWindow(int templateId, QWidget* parent);
    // The worker is stopped and joined before anything of the window goes.
    ~CProbeToolWindow() override;

    const SteppedRun& run() const { return run_; }
    // The host the last double-click on a row chose for the host port scan window; empty before any.
    QString lastPortScanHost() const { return lastPortScanHost_; }

signals:
    void portScanRequested(const QString& host);

protected:
    // One probe in the user-interface thread, for step `index`: 0 goes on, 1 ends the run.
    virtual int onProbeStep(int index) = 0;
    void stopWork() override;
    // Hands `host` to the host port scan window.
    void requestPortScan(const QString& host);

    SteppedRun run_;

private:
    QString lastPortScanHost_;
};
