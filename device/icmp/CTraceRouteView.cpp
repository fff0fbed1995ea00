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

    body()->addWidget(new QLabel(QStringLiteral("Enter HostName or IP Address:"), this));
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
    connect(start, &QPushButton::clicked, this, [this] { onStart(); });
    connect(stop, &QPushButton::clicked, this, [this] { run_.stop(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { onRowDoubleClicked(); });

    netUtil_.Options() = EchoOptions{};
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
    // The end rule compares each hop's reply address with the destination: an earlier trace's
    // last answer must not end this one at a silent first hop.
    netUtil_.ClearReplyAddress();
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
    requestPortScan(fromStd(traceRowHost(list_->rowTexts(row).value(2).toStdString())));
}
