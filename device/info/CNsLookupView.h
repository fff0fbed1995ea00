#pragma once

#include "device/info/NsLookupJob.h"
#include "device/shell/window/CToolWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

// NSLookup (template 134): asks the resolver about one host name or dotted address and shows
// the answer as a few lines. The resolver is asked on a worker, so the window keeps answering
// while it waits; Finish closes at once and the answer of a lookup given up is never shown.
class CNsLookupView : public CToolWindow {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 134;
    static constexpr int kLookupId = 1015;
    static constexpr int kFinishId = 1016;
    static constexpr int kHostId = 1017;
    static constexpr int kResultId = 1018;

    explicit CNsLookupView(QWidget* parent = nullptr);
    ~CNsLookupView() override;

    const WorkerRun& run() const { return run_; }

protected:
    void stopWork() override;

private:
    void onLookup();
    int onLookupDone(const NsLookupJob& job);

    QLineEdit* host_;
    QPushButton* lookup_;
    QPushButton* finish_;
    QLabel* result_;
    WorkerRun run_;
};
