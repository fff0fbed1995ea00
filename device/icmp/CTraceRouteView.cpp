#include "device/icmp/CTraceRouteView.h"

#include "device/icmp/ProbeTargets.h"
#include "device/icmp/TraceRouteThreadProc.h"
#include "device/results/ResultListCommands.h"
#include "device/shell/window/CReportList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CTraceRouteView::CTraceRouteView(QWidget* parent)
    : CProbeToolWindow(kTemplateId, parent),
      host_(makeEdit(kHostId)),
      maxHops_(makeEdit(kMaxHopsId, QStringLiteral("30"), EditKind::DigitsOnly)),
      list_(new CReportList(kListId, this)),
      job_(std::make_shared<TraceJob>())
{
    setWindowTitle(QStringLiteral("Trace Route"));
    loadListToolbar();

    QPushButton* start = makeButton(kStartId, QStringLiteral("Start"), true);
    QPushButton* stop = makeButton(kStopId, QStringLiteral("Stop"));

    // The prompt is wider than the handheld's screen at some fonts: it wraps rather than
    // widening the window.
    auto* prompt = new QLabel(QStringLiteral("Enter HostName or IP Address:"), this);
    prompt->setWordWrap(true);
    body()->addWidget(prompt);
    body()->addWidget(host_);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Max Hops"), this));
    controls->addWidget(maxHops_, 1);
    controls->addWidget(stop);
    controls->addWidget(start);
    body()->addLayout(controls);
    body()->addWidget(list_, 1);

    // The host column is twice as wide as the list: names with their addresses are long.
    list_->addColumns({"count", "RTT ms", "Host"}, [](int clientWidth) {
        const int q = clientWidth / 4;
        return std::vector<int>{q / 2, q, 8 * q};
    });

    connectResultListCommands(*this, *list_, ResultFileKind::TraceRoute);
    wireRunButtons(start, stop, [this] { onStart(); });
    offerHostOnDoubleClick(list_, [](const QStringList& row) {
        return QString::fromStdString(traceRowHost(row.value(2).toStdString()));
    });

    netUtil_.Options() = EchoOptions{};
}

void CTraceRouteView::onStart()
{
    if (run().isRunning())
        return;
    auto job = std::make_shared<TraceJob>();
    job->hostText = host_->text().toStdString();
    job->maxHops = leadingInt(maxHops_->text().toStdString());
    list_->deleteAllRows();
    job->netUtil = &netUtil_;
    job_ = job;
    const ProbeLimits limits = probeLimitsFromSettings(kTraceMostHopsInFlight, kTraceMostHopsInFlight, kTraceHopInterval);
    startRun(job, [&record = *job, limits] { TraceRouteThreadProc(record, limits); });
}

int CTraceRouteView::onProbeStep(int)
{
    const TraceJob& job = *job_;
    if (job.probe.failure) {
        CNetUtil::TellUser(*job.probe.failure);
        abandonRun();
        return 1;
    }
    const int hop = job.hop.load();
    showRow(list_, hop - 1, traceRowTexts(hop, job.probe.echoResult, job.probe.roundTripMs, job.hopHostText));
    return 0;
}
