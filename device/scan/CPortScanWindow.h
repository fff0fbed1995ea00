#pragma once

#include "device/results/ResultListFile.h"
#include "device/scan/PortScanJob.h"
#include "device/shell/window/CProbeToolWindow.h"
#include "device/shell/window/ToolHandOff.h"

#include <functional>
#include <memory>
#include <optional>

class CReportList;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QRadioButton;

// What the host and the network port scan share: the speed and the port selection, Start and
// Stop, the progress bar, the result list of open ports with their service names, the finish
// message at the end of every run, the Telnet window a double-click on a row opens, and Load and
// Save of the list.
class CPortScanWindow : public CProbeToolWindow {
    Q_OBJECT
public:
    static constexpr int kSlowId = 1034;
    static constexpr int kFastId = 1035;
    static constexpr int kListModeId = 1013;
    static constexpr int kRangeModeId = 1014;

    CReportList* resultList() const { return list_; }
    // The current run's record; nullptr before the first run.
    const PortScanJob* job() const { return job_.get(); }

protected:
    // The ids of the controls the two windows number differently.
    struct ControlIds {
        int portList;
        int firstPort;
        int lastPort;
        int stop;
        int start;
        int progress;
        int list;
    };
    CPortScanWindow(int templateId, const ControlIds& ids, const char* speedLabel, ResultFileKind fileKind,
                    QWidget* parent);

    // A fresh record with the window's own targets and the worker that walks them (never
    // touching the window); nothing when the input is refused (the user has been told).
    struct PreparedRun {
        std::shared_ptr<PortScanJob> job;
        std::function<void(ProbeLimits)> walk;
    };
    virtual std::optional<PreparedRun> prepareRun() = 0;

    // "List" and "fast", as a window shows them at start-up.
    void selectDefaultModes();
    // The port list and the first and last port as the template has them: empty.
    void clearPortFields();
    // Moves the progress bar out of the row of "Stop" and "Start" onto a row of its own below
    // them, the width of the window, for a window that has the room.
    void giveProgressBarARowOfItsOwn();

    int onProbeStep(int index) override;
    int onRunMessage(int message, JobControl& job) override;

private:
    void onStart();
    void showFinishMessage(int openCount);
    void openTelnetForSelectedRow();

    QRadioButton* slow_;
    QRadioButton* fast_;
    QRadioButton* listMode_;
    QRadioButton* rangeMode_;
    QLineEdit* portList_;
    QLineEdit* firstPort_;
    QLineEdit* lastPort_;
    QHBoxLayout* buttonRow_;
    QProgressBar* progress_;
    CReportList* list_;
    HandedOffTool* telnet_; // from the tool hand-off; nullptr where none is filled in
    std::shared_ptr<PortScanJob> job_;
};
