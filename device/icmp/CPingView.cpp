#include "device/icmp/CPingView.h"

#include "device/icmp/ProbeTargets.h"
#include "device/results/ResultListCommands.h"
#include "device/shell/CReportList.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CPingView::CPingView(QWidget* parent)
    : CToolWindow(kTemplateId, parent),
      host_(new QLineEdit(this)),
      packetSize_(new QComboBox(this)),
      replies_(new QLineEdit(this)),
      list_(new CReportList(kListId, this)),
      job_(std::make_shared<PingJob>()),
      run_(uiDispatch(), [this](int index) { return onProbeStep(index); })
{
    setWindowTitle(QStringLiteral("Dialog"));
    loadListToolbar();

    auto* start = new QPushButton(QStringLiteral("Ping"), this);
    start->setProperty("controlId", kStartId);
    start->setDefault(true);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setProperty("controlId", kStopId);
    stop->setAutoDefault(false);

    host_->setProperty("controlId", kHostId);
    host_->setText(QStringLiteral("192.168.1.1"));

    packetSize_->setProperty("controlId", kPacketSizeId);
    packetSize_->setEditable(true);
    packetSize_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& entry : packetSizeEntries())
        packetSize_->addItem(fromStd(entry));
    packetSize_->model()->sort(0); // a sorted box; the leading blanks keep 64 first
    packetSize_->setCurrentIndex(-1);

    replies_->setProperty("controlId", kRepliesId);
    replies_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), replies_));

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
    body()->addWidget(new QLabel(QStringLiteral("Ping Replies:"), this));
    body()->addWidget(list_, 1);

    for (const char* header : {"count", "Host", "MAC", "RTT ms", "Byte"})
        list_->addColumn(QString::fromLatin1(header), 0);
    setColumnWidths();

    followSoftInputPanelRule(host_);
    followSoftInputPanelRule(replies_);
    connectResultListCommands(*this, *list_, ResultFileKind::Ping);
    connect(start, &QPushButton::clicked, this, [this] { onStart(); });
    connect(stop, &QPushButton::clicked, this, [this] { run_.stop(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { onRowDoubleClicked(); });

    netUtil_.Options() = EchoOptions{}; // plain echoes, 500 ms each
}

CPingView::~CPingView()
{
    run_.stop();
}

void CPingView::stopWork()
{
    run_.stop();
}

void CPingView::showEvent(QShowEvent* event)
{
    const bool first = !property("columnsSized").toBool();
    CToolWindow::showEvent(event);
    if (first) {
        // The list has its real client width only once the window is laid out on the screen.
        setProperty("columnsSized", true);
        setColumnWidths();
    }
}

void CPingView::setColumnWidths()
{
    const int w = list_->widthUnit(7);
    const int widths[] = {w, 3 * w, 4 * w, w, w};
    for (int column = 0; column < 5; ++column)
        list_->setColumnWidth(column, widths[column]);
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
    if (run_.isRunning())
        return;
    auto job = std::make_shared<PingJob>();
    job->hostText = host_->text().toStdString();
    job->echoCount = leadingInt(replies_->text().toStdString());
    job->packetSize = packetSizeOfEntry(selectedPacketSizeEntry());
    list_->deleteAllRows();
    job_ = job;
    if (run_.start([job](int index) { return job->hasStep(index); }) == SteppedRun::StartResult::Failed)
        reject();
}

int CPingView::onProbeStep(int index)
{
    const PingJob& job = *job_;
    if (!netUtil_.PrepareTarget(job.hostText)) {
        netUtil_.CloseEchoHandle();
        run_.abandon();
        return 1;
    }
    const std::string hardwareAddress = netUtil_.TargetHardwareAddress();
    const std::string bytes = netUtil_.EchoOnce(job.packetSize);
    netUtil_.CloseEchoHandle();

    const int row = list_->insertRow(index, {fromStd(countText(index)), fromStd(job.hostText),
                                             fromStd(hardwareAddressText(hardwareAddress)),
                                             fromStd(paddedRoundTripText(netUtil_.RoundTripTime())), fromStd(bytes)});
    list_->revealRow(row);
    return 0;
}

void CPingView::onRowDoubleClicked()
{
    const int row = list_->firstSelectedRow();
    if (row < 0)
        return;
    // The host port scan window that takes this host comes with a later tool.
    lastPortScanHost_ = list_->rowTexts(row).value(1);
    emit portScanRequested(lastPortScanHost_);
}
