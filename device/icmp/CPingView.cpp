#include "device/icmp/CPingView.h"

#include "device/icmp/CRoundTripGraph.h"
#include "device/icmp/PingThreadProc.h"
#include "device/icmp/ProbeTargets.h"
#include "device/results/ResultListCommands.h"
#include "device/icmp/EchoReplyList.h"
#include "device/shell/net/HostResolution.h"
#include "device/shell/window/CReportList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

CPingView::CPingView(QWidget* parent)
    : CProbeToolWindow(kTemplateId, parent),
      host_(makeEdit(kHostId, QStringLiteral("192.168.1.1"))),
      packetSize_(new QComboBox(this)),
      replies_(makeEdit(kRepliesId, QString(), EditKind::DigitsOnly)),
      untilStop_(new QCheckBox(QStringLiteral("until Stop"), this)),
      list_(new CReportList(kListId, this)),
      pages_(new QTabWidget(this)),
      graph_(new CRoundTripGraph(kGraphId, this)),
      job_(std::make_shared<PingJob>())
{
    setWindowTitle(QStringLiteral("Dialog"));
    loadListToolbar();

    QPushButton* start = makeButton(kStartId, QStringLiteral("Ping"), true);
    QPushButton* stop = makeButton(kStopId, QStringLiteral("Stop"));

    packetSize_->setProperty("controlId", kPacketSizeId);
    packetSize_->setEditable(true);
    packetSize_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& entry : packetSizeEntries())
        packetSize_->addItem(QString::fromStdString(entry));
    packetSize_->model()->sort(0); // a sorted box; the leading blanks keep 64 first
    packetSize_->setCurrentIndex(-1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start);
    buttons->addWidget(stop);
    body()->addLayout(buttons);
    body()->addWidget(new QLabel(QStringLiteral("Enter IP Address or Host Name:"), this));
    body()->addWidget(host_);
    auto* sizeAndCount = new QHBoxLayout;
    sizeAndCount->addWidget(new QLabel(QStringLiteral("Packet Size:"), this));
    sizeAndCount->addWidget(packetSize_, 1);
    sizeAndCount->addWidget(new QLabel(QStringLiteral("Replies:"), this));
    sizeAndCount->addWidget(replies_, 1);
    body()->addLayout(sizeAndCount);
    untilStop_->setProperty("controlId", kUntilStopId);
    body()->addWidget(untilStop_);
    auto* repliesLabel = new QLabel(QStringLiteral("Ping Replies:"), this);
    body()->addWidget(repliesLabel);
    // The list stays as it is; the graph of the same echoes is the page beside it.
    pages_->setProperty("controlId", kPagesId);
    pages_->setDocumentMode(true);
    pages_->addTab(list_, QStringLiteral("List"));
    pages_->addTab(graph_, QStringLiteral("Graph"));
    repliesLabel->setBuddy(list_);
    body()->addWidget(pages_, 1);
    graph_->setHistory(&history_);
    connect(list_, &CReportList::rowInserted, this, &CPingView::takeRow);
    connect(list_, &CReportList::allRowsDeleted, this, [this] {
        history_.clear();
        graph_->historyChanged();
    });

    setUpEchoReplyList(*list_);

    connectResultListCommands(*this, *list_, ResultFileKind::Ping);
    wireRunButtons(start, stop, [this] { onStart(); });
    offerHostOnDoubleClick(list_, [](const QStringList& row) { return row.value(1); });

    netUtil_.Options() = EchoOptions{}; // plain echoes, 500 ms each
}

int CPingView::selectedPacketSizeEntry() const
{
    // Text typed into the box that is not the selected entry's selects nothing.
    const int position = packetSize_->currentIndex();
    if (position < 0 || packetSize_->itemText(position) != packetSize_->currentText())
        return -1;
    return position;
}

void CPingView::onStart()
{
    if (run().isRunning())
        return;
    auto job = std::make_shared<PingJob>();
    job->hostText = probedHostText(host_->text().toStdString());
    job->echoCount = leadingInt(replies_->text().toStdString());
    job->untilStop = untilStop_->isChecked();
    job->packetSize = packetSizeOfEntry(selectedPacketSizeEntry());
    list_->deleteAllRows();
    job->netUtil = &netUtil_;
    job_ = job;
    startRun(job, [&record = *job] { PingThreadProc(record); });
}

int CPingView::onProbeStep(int index)
{
    const PingJob& job = *job_;
    if (job.probe.failure) {
        CNetUtil::TellUser(*job.probe.failure);
        abandonRun();
        return 1;
    }
    showRow(list_, index, echoRowTexts(index, job.hostText, job.probe, paddedRoundTripText));
    return 0;
}

void CPingView::takeRow(int row)
{
    const QStringList texts = list_->rowTexts(row);
    if (const auto rtt = pingRowRoundTrip(texts.value(3).toStdString(), texts.value(4).toStdString()))
        history_.addReply(*rtt);
    else
        history_.addLoss();
    graph_->historyChanged();
}
