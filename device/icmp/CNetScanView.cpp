#include "device/icmp/CNetScanView.h"

#include "device/icmp/NetScanThreadProc.h"
#include "device/icmp/ProbeTargets.h"
#include "device/results/ResultListCommands.h"
#include "device/icmp/EchoReplyList.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/ProgressValue.h"
#include "common/ui/UserDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kProgressStep = 10;
constexpr int kProgressMinimum = 0;
constexpr int kProgressMaximum = 100;

// Four one-octet fields with a "." between each two.
QHBoxLayout* addressRow(const std::array<QLineEdit*, 8>& octets, std::size_t firstField, QWidget* owner)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), owner));
        row->addWidget(octets[firstField + i], 1);
    }
    return row;
}

} // namespace

CNetScanView::CNetScanView(QWidget* parent)
    : CProbeToolWindow(kTemplateId, parent),
      progress_(new QProgressBar(this)),
      list_(new CReportList(kListId, this)),
      job_(std::make_shared<ScanJob>())
{
    setWindowTitle(QString());
    loadListToolbar();

    const char* defaults[] = {"192", "168", "1", "1", "192", "168", "1", "1"};
    for (std::size_t i = 0; i < octets_.size(); ++i)
        octets_[i] = makeEdit(kOctetIds[i], QString::fromLatin1(defaults[i]), EditKind::DigitsOnly);

    progress_->setProperty("controlId", kProgressId);
    progress_->setRange(kProgressMinimum, kProgressMaximum);
    progress_->setValue(kProgressMinimum);
    progress_->setTextVisible(false);

    QPushButton* start = makeButton(kStartId, QStringLiteral("Start"), true);
    QPushButton* stop = makeButton(kStopId, QStringLiteral("Stop"));

    body()->addWidget(new QLabel(QStringLiteral("Enter first IP Address"), this));
    body()->addLayout(addressRow(octets_, 0, this));
    body()->addWidget(new QLabel(QStringLiteral("Enter last IP Address"), this));
    body()->addLayout(addressRow(octets_, 4, this));
    body()->addWidget(progress_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(stop);
    buttons->addWidget(start);
    body()->addLayout(buttons);
    body()->addWidget(new QLabel(QStringLiteral("Ping Replies:"), this));
    body()->addWidget(list_, 1);

    setUpEchoReplyList(*list_);

    connectResultListCommands(*this, *list_, ResultFileKind::NetworkScan);
    wireRunButtons(start, stop, [this] { onStart(); });
    offerHostOnDoubleClick(list_, [](const QStringList& row) { return row.value(1); });

    netUtil_.Options() = EchoOptions{}; // plain echoes, 500 ms each
}

void CNetScanView::onStart()
{
    progress_->setValue(kProgressMinimum);
    if (run().isRunning())
        return;
    auto job = std::make_shared<ScanJob>();
    for (std::size_t i = 0; i < octets_.size(); ++i)
        job->octetTexts[i] = octets_[i]->text().toStdString();
    const auto [first, last] = ScanJob::blockOf(job->octetTexts);
    // Asked under the caption of every other message of the tool.
    if (const auto question = wideBlockQuestion(first, last);
        question && userDialogs().message(*question, "Ping Status:", MessageIcon::Question, MessageButtons::YesNo) !=
                        MessageAnswer::Yes)
        return;
    list_->deleteAllRows();
    job->netUtil = &netUtil_;
    job_ = job;
    const ProbeLimits limits = probeLimitsFromSettings(kNetScanInFlight, kNetScanMostInFlight);
    startRun(job, [&record = *job, limits] { NetScanThreadProc(record, limits); });
}

int CNetScanView::onProbeStep(int index)
{
    setProgressValue(*progress_, progressAfterStep(progress_->value(), kProgressStep, kProgressMinimum, kProgressMaximum));
    const ScanJob& job = *job_;
    if (job.probe.failure) {
        CNetUtil::TellUser(*job.probe.failure);
        abandonRun();
        return 1;
    }
    showRow(list_, index, echoRowTexts(index, job.currentAddress, job.probe, plainRoundTripText));
    return 0;
}
