#include "device/shell/window/CProbeToolWindow.h"

#include "device/shell/window/CReportList.h"
#include "device/shell/window/ToolHandOff.h"

#include <QPushButton>

CProbeToolWindow::CProbeToolWindow(int templateId, QWidget* parent)
    : CToolWindow(templateId, parent),
      run_(
          uiDispatch(),
          [this](int message, JobControl& job) {
              return message == WM_PROBE_STEP ? onProbeStep(job.stepIndex.load()) : onRunMessage(message, job);
          },
          "sondel-step")
{
}

CProbeToolWindow::~CProbeToolWindow()
{
    run_.stop();
}

int CProbeToolWindow::onRunMessage(int, JobControl&)
{
    return 0;
}

void CProbeToolWindow::stopWork()
{
    run_.stop();
}

bool CProbeToolWindow::startRun(std::shared_ptr<JobControl> job, WorkerRun::Body body)
{
    const auto started = run_.start(std::move(job), std::move(body));
    if (started == WorkerRun::StartResult::Failed)
        reject();
    return started == WorkerRun::StartResult::Started;
}

void CProbeToolWindow::wireRunButtons(QPushButton* start, QPushButton* stop, std::function<void()> onStart,
                                      std::function<void()> onStopped)
{
    connect(start, &QPushButton::clicked, this, std::move(onStart));
    connect(stop, &QPushButton::clicked, this, [this, onStopped = std::move(onStopped)] {
        const bool wasRunning = run_.isRunning();
        run_.stop();
        if (wasRunning && onStopped)
            onStopped();
    });
}

void CProbeToolWindow::offerHostOnDoubleClick(CReportList* list, std::function<QString(const QStringList&)> hostOfRow)
{
    connect(list, &CReportList::listDoubleClicked, this, [this, list, hostOfRow = std::move(hostOfRow)] {
        const int row = list->firstSelectedRow();
        requestPortScan(row >= 0 ? hostOfRow(list->rowTexts(row)) : QString());
    });
    if (HandedOffTool* portScan = toolHandOff().make(HandOff::HostPortScan, *this)) {
        connect(this, &CProbeToolWindow::portScanRequested, this, [portScan](const QString& host) {
            portScan->presetFor(host, QString());
            portScan->open();
        });
    }
}

void CProbeToolWindow::showRow(CReportList* list, int index, const std::vector<std::string>& texts)
{
    QStringList row;
    for (const std::string& text : texts)
        row << QString::fromStdString(text);
    list->revealRow(list->insertRow(index, row));
}

void CProbeToolWindow::requestPortScan(const QString& host)
{
    lastPortScanHost_ = host;
    emit portScanRequested(host);
}
