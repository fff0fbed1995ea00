#include "device/icmp/CTraceRouteView.h"

#include "device/icmp/ProbeTargets.h"
#include "device/results/ResultListCommands.h"
#include "device/scan/CHostPortScanView.h"
#include "device/shell/CReportList.h"
#include "device/shell/HostResolution.h"
#include "platform/Resolver.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// ReverseLookup writes into a buffer of 256 bytes and is given 255 of them.
constexpr std::size_t kLookupBufferSize = 256;
constexpr std::size_t kLookupCapacity = 255;
// Hops in flight at most: enough for most paths, few enough not to flood a router with
// time-exceeded work.
constexpr int kMostHopsInFlight = 16;
// The hops go out together: sixteen echoes do not flood a link the way a sweep of a block could.
constexpr std::chrono::microseconds kHopInterval{0};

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
    wireRunButtons(start, stop, [this] { onStart(); });
    offerHostOnDoubleClick(list_, [](const QStringList& row) {
        return QString::fromStdString(traceRowHost(row.value(2).toStdString()));
    });
    CHostPortScanView::embedIn(*this);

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
    job_ = job;
    // The end rule compares each hop's reply address with the destination: an earlier trace's
    // last answer must not end this one at a silent first hop.
    netUtil_.ClearReplyAddress();
    TraceJob& record = *job;
    startPipelined(
        job, probeLimitsFromSettings(kMostHopsInFlight, kMostHopsInFlight, kHopInterval),
        [this, &record](int index) { return nextHop(record, index); },
        [&record](int index) { probeHop(record, record.inFlight.at(index)); },
        [this, &record](int index) { return handOver(record, index); });
}

bool CTraceRouteView::nextHop(TraceJob& job, int index)
{
    if (index == 0) {
        // The destination first: an unknown one is handed over as a failure before any hop is
        // sent, and the window tells the user.
        const auto failure = netUtil_.TryPrepareTarget(job.hostText);
        netUtil_.CloseEchoHandle();
        if (failure) {
            job.inFlight.add(index).probe.failure = failure;
            return true;
        }
        job.destination = netUtil_.TargetAddress();
    }
    const int hop = index + 1;
    if (!traceSendsHop(hop, job.maxHops, job.destination.load(), job.lastReply.load()))
        return false;
    job.inFlight.add(index).hop = hop;
    return true;
}

void CTraceRouteView::probeHop(const TraceJob& job, TraceSlot& slot)
{
    if (slot.probe.failure)
        return;
    CNetUtil netUtil; // each hop in flight has its own options and socket
    EchoOptions& options = netUtil.Options();
    options.Ttl = static_cast<std::uint8_t>(slot.hop);
    options.Flags = kEchoFlags;
    slot.probe = probeEcho(netUtil, job.hostText, kEchoDataSize, false);
    if (slot.probe.failure)
        return;
    const std::string dotted = platform::formatDotted(slot.probe.replyAddress);
    char lookup[kLookupBufferSize] = {};
    ReverseLookup(dotted.c_str(), lookup, kLookupCapacity);
    slot.hostText = traceHostText(dotted, lookup);
}

ProbePipeline::Handed CTraceRouteView::handOver(TraceJob& job, int index)
{
    const std::unique_ptr<TraceSlot> slot = job.inFlight.take(index);
    job.hop = slot->hop;
    // The end rule and the rows see what one CNetUtil sending the hops in turn would hold.
    job.probe = inSequence(netUtil_, slot->probe);
    if (!slot->probe.failure)
        job.destination = slot->probe.targetAddress;
    job.lastReply = netUtil_.ReplyAddress();
    job.hopHostText = slot->hostText;
    if (!job.tellWindow(WM_PROBE_STEP))
        return ProbePipeline::Handed::Ended;
    return job.lastReply.load() == job.destination.load() ? ProbePipeline::Handed::Finished
                                                          : ProbePipeline::Handed::GoOn;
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
