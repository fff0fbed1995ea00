#include "device/shell/CProbeToolWindow.h"

#include "device/shell/CReportList.h"

#include <QPushButton>

CProbeToolWindow::CProbeToolWindow(int templateId, QWidget* parent)
    : CToolWindow(templateId, parent),
      run_(uiDispatch(), [this](int, JobControl& job) { return onProbeStep(job.stepIndex.load()); }, "sondel-step")
{
}

CProbeToolWindow::~CProbeToolWindow()
{
    run_.stop();
}

void CProbeToolWindow::stopWork()
{
    run_.stop();
}

bool CProbeToolWindow::startProbing(std::shared_ptr<JobControl> job, NextStep next, ProbeStep probe)
{
    JobControl& record = *job;
    const auto started = run_.start(std::move(job), [&record, next = std::move(next), probe = std::move(probe)] {
        runProbeSteps(record, next, probe);
    });
    if (started == WorkerRun::StartResult::Failed)
        reject();
    return started == WorkerRun::StartResult::Started;
}

bool CProbeToolWindow::startPipelined(std::shared_ptr<JobControl> job, ProbeLimits limits,
                                      ProbePipeline::NextStep next, ProbePipeline::ProbeStep probe,
                                      ProbePipeline::HandOver handOver)
{
    JobControl& record = *job;
    const auto started = run_.start(std::move(job), [&record, limits, next = std::move(next),
                                                     probe = std::move(probe), handOver = std::move(handOver)] {
        if (ProbePipeline(record, limits).run(next, probe, handOver) != ProbePipeline::End::Ended)
            record.finished = 1;
    });
    if (started == WorkerRun::StartResult::Failed)
        reject();
    return started == WorkerRun::StartResult::Started;
}

void CProbeToolWindow::wireRunButtons(QPushButton* start, QPushButton* stop, std::function<void()> onStart)
{
    connect(start, &QPushButton::clicked, this, std::move(onStart));
    connect(stop, &QPushButton::clicked, this, [this] { run_.stop(); });
}

void CProbeToolWindow::offerHostOnDoubleClick(CReportList* list, std::function<QString(const QStringList&)> hostOfRow)
{
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list, hostOfRow = std::move(hostOfRow)] {
        const int row = list->firstSelectedRow();
        if (row >= 0)
            requestPortScan(hostOfRow(list->rowTexts(row)));
    });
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
    // The host port scan window that takes this host comes with a later tool.
    lastPortScanHost_ = host;
    emit portScanRequested(host);
}
