#include "device/scan/CPortScanWindow.h"

#include "device/results/ResultListCommands.h"
#include "device/scan/PortScanThreadProc.h"
#include "device/scan/PortSelection.h"
#include "device/shell/net/AddressBlock.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/ProgressValue.h"
#include "common/text/LeadingNumber.h"
#include "common/text/qt/QtText.h"
#include "common/ui/UserDialogs.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int kProgressStep = 10;
constexpr int kProgressMinimum = 0;
constexpr int kProgressMaximum = 100;

constexpr char kStatusCaption[] = "PortScan Status:";

QRadioButton* radio(int controlId, const QString& text, QWidget* owner)
{
    auto* button = new QRadioButton(text, owner);
    button->setProperty("controlId", controlId);
    return button;
}

} // namespace

CPortScanWindow::CPortScanWindow(int templateId, const ControlIds& ids, const char* speedLabel,
                                 ResultFileKind fileKind, QWidget* parent)
    : CProbeToolWindow(templateId, parent),
      slow_(radio(kSlowId, QStringLiteral("slow"), this)),
      fast_(radio(kFastId, QStringLiteral("fast"), this)),
      listMode_(radio(kListModeId, QStringLiteral("List"), this)),
      rangeMode_(radio(kRangeModeId, QStringLiteral("Range"), this)),
      portList_(makeEdit(ids.portList)),
      firstPort_(makeEdit(ids.firstPort, QString(), EditKind::DigitsOnly)),
      lastPort_(makeEdit(ids.lastPort, QString(), EditKind::DigitsOnly)),
      buttonRow_(new QHBoxLayout),
      progress_(new QProgressBar(this)),
      list_(new CReportList(ids.list, this)),
      telnet_(toolHandOff().make(HandOff::Telnet, *this))
{
    loadListToolbar();
    for (auto [first, second] : {std::pair{slow_, fast_}, std::pair{listMode_, rangeMode_}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
    }
    selectDefaultModes();

    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(new QLabel(QString::fromLatin1(speedLabel), this));
    speedRow->addWidget(slow_);
    speedRow->addWidget(fast_);
    body()->addLayout(speedRow);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Port:"), this));
    modeRow->addWidget(listMode_);
    modeRow->addWidget(rangeMode_);
    body()->addLayout(modeRow);
    body()->addWidget(portList_);
    auto* rangeRow = new QHBoxLayout;
    rangeRow->addWidget(firstPort_, 1);
    rangeRow->addWidget(new QLabel(QStringLiteral("-"), this));
    rangeRow->addWidget(lastPort_, 1);
    body()->addLayout(rangeRow);

    QPushButton* stop = makeButton(ids.stop, QStringLiteral("Stop"));
    QPushButton* start = makeButton(ids.start, QStringLiteral("Start"), true);
    progress_->setProperty("controlId", ids.progress);
    progress_->setRange(kProgressMinimum, kProgressMaximum);
    progress_->setValue(kProgressMinimum);
    progress_->setTextVisible(false);
    // Its row holds up to three buttons as well; the bar takes what they leave.
    progress_->setMinimumWidth(24);
    // The progress bar shares the buttons' row: in TCP PortScan, below its four rows of
    // addresses, a row of its own would leave the list no room on the handheld's 320 pixels.
    buttonRow_->addWidget(progress_, 1);
    buttonRow_->addWidget(stop);
    buttonRow_->addWidget(start);
    body()->addLayout(buttonRow_);
    body()->addWidget(list_, 1);

    list_->addColumns({"Host", "Port", "Description"}, [](int clientWidth) {
        const int q = clientWidth / 4;
        return std::vector<int>{q + q / 2, q, 2 * q};
    });

    connectResultListCommands(*this, *list_, fileKind);

    wireRunButtons(start, stop, [this] { onStart(); }, [this] { showFinishMessage(job_ ? job_->openCount : 0); });
    connect(list_, &CReportList::listDoubleClicked, this, [this] { openTelnetForSelectedRow(); });
}

void CPortScanWindow::giveProgressBarARowOfItsOwn()
{
    buttonRow_->removeWidget(progress_);
    buttonRow_->insertStretch(0, 1); // Stop and Start stay at the right, where they stood
    body()->insertWidget(body()->indexOf(buttonRow_) + 1, progress_);
}

void CPortScanWindow::selectDefaultModes()
{
    fast_->setChecked(true);
    listMode_->setChecked(true);
}

void CPortScanWindow::clearPortFields()
{
    for (QLineEdit* field : {portList_, firstPort_, lastPort_})
        field->clear();
}

void CPortScanWindow::onStart()
{
    if (run().isRunning())
        return;
    progress_->setValue(kProgressMinimum);
    std::optional<PreparedRun> prepared = prepareRun();
    if (!prepared)
        return;
    PortScanJob& job = *prepared->job;
    job.slow = slow_->isChecked() ? 1 : 0;
    job.listMode = listMode_->isChecked() ? 1 : 0;
    if (job.listMode == 1) {
        job.portList = parsePortList(narrowToLowBytes(portList_->text()));
    } else {
        job.firstPort = leadingInt(narrowToLowBytes(firstPort_->text()));
        job.lastPort = leadingInt(narrowToLowBytes(lastPort_->text()));
    }
    list_->deleteAllRows();
    job_ = prepared->job;
    const ProbeLimits limits = probeLimitsFromSettings(kPortScanInFlight, kPortScanMostInFlight, kPortScanSendInterval);
    startRun(prepared->job, [walk = std::move(prepared->walk), limits] { walk(limits); });
}

int CPortScanWindow::onProbeStep(int)
{
    // A scan of a thousand closed ports steps the bar a thousand times: it is painted with the
    // window, not at every step.
    setProgressValue(*progress_, progressAfterStep(progress_->value(), kProgressStep, kProgressMinimum, kProgressMaximum));
    PortScanJob& job = *job_;
    switch (job.result) {
    case PortProbeResult::NoSocket:
        abandonRun();
        return 1;
    case PortProbeResult::Open:
        showRow(list_, job.openCount, openPortRowTexts(job.host, job.currentPort));
        ++job.openCount;
        return 0;
    case PortProbeResult::Closed:
    case PortProbeResult::NotProbed:
        return 0;
    }
    return 0;
}

int CPortScanWindow::onRunMessage(int message, JobControl& job)
{
    if (message == WM_PORTSCAN_DONE)
        showFinishMessage(static_cast<PortScanJob&>(job).openCount);
    if (message == WM_PORTSCAN_NO_HOST) {
        // As the empty start field is refused: no run, so no finish message either.
        userDialogs().message("Invalid Host or IP Entered", kStatusCaption, MessageIcon::Error);
        abandonRun();
        return 1;
    }
    return 0;
}

void CPortScanWindow::showFinishMessage(int openCount)
{
    char text[64];
    std::snprintf(text, sizeof text, "Portscan finish %d open Ports found", openCount);
    userDialogs().message(text, kStatusCaption, MessageIcon::Information);
}

void CPortScanWindow::openTelnetForSelectedRow()
{
    QString host;
    QString port;
    if (const int row = list_->firstSelectedRow(); row >= 0) {
        const QStringList texts = list_->rowTexts(row);
        host = texts.value(0);
        port = texts.value(1);
    }
    if (telnet_ == nullptr)
        return;
    telnet_->presetFor(host, port);
    telnet_->open();
}
