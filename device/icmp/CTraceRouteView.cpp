#include "device/icmp/CTraceRouteView.h"

#include "device/icmp/ProbeTargets.h"
#include "device/results/ResultListCommands.h"
#include "device/shell/CReportList.h"
#include "device/shell/HostResolution.h"
#include "platform/Resolver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// ReverseLookup writes into a buffer of 256 bytes and is given 255 of them.
constexpr std::size_t kLookupBufferSize = 256;
constexpr std::size_t kLookupCapacity = 255;

QString fromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CTraceRouteView::CTraceRouteView(QWidget* parent)
    : CToolWindow(kTemplateId, parent),
      host_(new QLineEdit(this)),
      maxHops_(new QLineEdit(QStringLiteral("30"), this)),
      list_(new CReportList(kListId, this)),
      job_(std::make_shared<TraceJob>()),
      run_(uiDispatch(), [this](int index) { return onProbeStep(index); })
{
    setWindowTitle(QStringLiteral("Trace Route"));
    loadListToolbar();

    host_->setProperty("controlId", kHostId);
    maxHops_->setProperty("controlId", kMaxHopsId);
    maxHops_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), maxHops_));

    auto* start = new QPushButton(QStringLiteral("Start"), this);
    start->setProperty("controlId", kStartId);
    start->setDefault(true);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setProperty("controlId", kStopId);
    stop->setAutoDefault(false);

    body()->addWidget(new QLabel(QStringLiteral("Enter HostName or IP Address:"), this));
    body()->addWidget(host_);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Max Hops"), this));
    controls->addWidget(maxHops_, 1);
    controls->addWidget(stop);
    controls->addWidget(start);
    body()->addLayout(controls);
    body()->addWidget(list_, 1);

    for (const char* header : {"count", "RTT ms", "Host"})
        list_->addColumn(QString::fromLatin1(header), 0);
    setColumnWidths();

    followSoftInputPanelRule(host_);
    followSoftInputPanelRule(maxHops_);
    connectResultListCommands(*this, *list_, ResultFileKind::TraceRoute);
    connect(start, &QPushButton::clicked, this, [this] { onStart(); });
    connect(stop, &QPushButton::clicked, this, [this] { run_.stop(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { onRowDoubleClicked(); });

    netUtil_.Options() = EchoOptions{};
}

CTraceRouteView::~CTraceRouteView()
{
    run_.stop();
}

void CTraceRouteView::stopWork()
{
    run_.stop();
}

void CTraceRouteView::showEvent(QShowEvent* event)
{
    const bool first = !property("columnsSized").toBool();
    CToolWindow::showEvent(event);
    if (first) {
        // The list has its real client width only once the window is laid out on the screen.
        setProperty("columnsSized", true);
        setColumnWidths();
    }
}

void CTraceRouteView::setColumnWidths()
{
    // The host column is twice as wide as the list: names with their addresses are long.
    const int q = list_->widthUnit(4);
    const int widths[] = {q / 2, q, 8 * q};
    for (int column = 0; column < 3; ++column)
        list_->setColumnWidth(column, widths[column]);
}

void CTraceRouteView::onStart()
{
    if (run_.isRunning())
        return;
    auto job = std::make_shared<TraceJob>();
    job->hostText = host_->text().toStdString();
    job->maxHops = leadingInt(maxHops_->text().toStdString());
    list_->deleteAllRows();
    job_ = job;
    // An unknown destination is reported now, before any worker starts.
    if (!netUtil_.PrepareTarget(job->hostText))
        return;
    job->destination = netUtil_.TargetAddress();
    netUtil_.CloseEchoHandle();
    if (run_.start([job](int index) { return job->hasStep(index); }) == SteppedRun::StartResult::Failed)
        reject();
}

int CTraceRouteView::onProbeStep(int)
{
    TraceJob& job = *job_;
    const int hop = job.hop.load();
    EchoOptions& options = netUtil_.Options();
    options = EchoOptions{};
    options.Ttl = static_cast<std::uint8_t>(hop);
    options.Flags = kEchoFlags;

    if (!netUtil_.PrepareTarget(job.hostText)) {
        netUtil_.CloseEchoHandle();
        run_.abandon();
        return 1;
    }
    job.destination = netUtil_.TargetAddress();
    const std::string echoResult = netUtil_.EchoOnce(kEchoDataSize);
    netUtil_.CloseEchoHandle();

    const std::uint32_t replyAddress = netUtil_.ReplyAddress();
    const std::string dotted = platform::formatDotted(replyAddress);
    job.lastReply = replyAddress;
    char lookup[kLookupBufferSize] = {};
    ReverseLookup(dotted.c_str(), lookup, kLookupCapacity);
    const std::string hostText = traceHostText(dotted, lookup);

    const std::vector<std::string> texts = traceRowTexts(hop, echoResult, netUtil_.RoundTripTime(), hostText);
    const int row = list_->insertRow(hop - 1, {fromStd(texts[0]), fromStd(texts[1]), fromStd(texts[2])});
    list_->revealRow(row);
    return 0;
}

void CTraceRouteView::onRowDoubleClicked()
{
    const int row = list_->firstSelectedRow();
    if (row < 0)
        return;
    // The host port scan window that takes this host comes with a later tool.
    lastPortScanHost_ = fromStd(traceRowHost(list_->rowTexts(row).value(2).toStdString()));
    emit portScanRequested(lastPortScanHost_);
}
