// Ping, Network Scan and Trace Route without a window: the windows' job records and thread
// procedures, each step's row made from the record as the window makes it.
#include "device/cli/CliRun.h"

#include "device/icmp/NetScanThreadProc.h"
#include "device/icmp/PingThreadProc.h"
#include "device/icmp/ProbeTargets.h"
#include "device/icmp/TraceRouteThreadProc.h"
#include "device/shell/net/AddressBlock.h"


namespace {

// Echoes of a ping when --count is not given: a few, as a ping without a count would be endless
// (and the window's empty Replies field sends none, which no one asks a command for).
constexpr int kDefaultEchoCount = 4;
// The IP flags byte of an echo with options: 2 is "don't fragment".
constexpr std::uint8_t kDontFragmentFlag = 0x02;

FieldValue textOrNull(const std::string& text)
{
    return text.empty() ? FieldValue(nullptr) : FieldValue(text);
}

// A Ping or Network Scan row: the window's five columns and the fields fping would name.
CliRow echoRow(const std::string& tool, std::uint64_t place, const std::string& host, const EchoProbe& probe,
               std::string (*roundTripText)(std::uint32_t))
{
    const bool alive = probe.echoResult != "down" && !probe.echoResult.empty();
    CliRow row;
    row.texts = echoRowTexts(static_cast<int>(place), host, probe, roundTripText);
    std::int64_t size = 0;
    for (const char c : probe.echoResult)
        size = size * 10 + (c - '0');
    row.fields = {{"type", std::string("row")},
                  {"tool", tool},
                  {"seq", static_cast<std::int64_t>(place)},
                  {"host", host},
                  {"mac", textOrNull(probe.hardwareAddress)},
                  {"rtt", alive ? FieldValue(static_cast<std::int64_t>(probe.roundTripMs)) : FieldValue(nullptr)},
                  {"size", alive ? FieldValue(size) : FieldValue(nullptr)},
                  {"alive", alive}};
    return row;
}

// The step handler of a probing run: `show` makes each step's row. A probe whose target could
// not be prepared ends the run with the window's message in `failure`.
template <class Job, class Show>
auto probeSteps(const Job& job, std::string& failure, Show show)
{
    return [&job, &failure, show](int message, JobControl&) mutable {
        if (message != WM_PROBE_STEP)
            return 0;
        if (job.probe.failure) {
            failure = job.probe.failure->text;
            return 1;
        }
        show();
        return 0;
    };
}

// The end of a probing run, with the echoes it sent and those answered.
RunOutcome endOfProbing(const RunContext& context, const JobControl& job, bool started, const std::string& failure,
                        std::int64_t sent, std::int64_t answered)
{
    RunOutcome outcome = endOfRun(context, started, job.finished.load() == 1, failure);
    // A target that could not be prepared: the window's message, and nothing was sent.
    outcome.badInput = outcome.end == RunEnd::Error && !failure.empty();
    outcome.sent = sent;
    outcome.answered = answered;
    outcome.allAnswered = answered == sent;
    return outcome;
}

void applyEchoOptions(const CliRequest& request, CNetUtil& netUtil, int ttl, int tos)
{
    EchoOptions options{};
    if (request.has("ttl") || request.has("tos") || request.has("dont-fragment")) {
        options.Ttl = static_cast<std::uint8_t>(ttl);
        options.Tos = static_cast<std::uint8_t>(tos);
        // A non-zero flags byte is what sends an echo with options at all.
        options.Flags = request.has("dont-fragment") ? kDontFragmentFlag : std::uint8_t{1};
    }
    netUtil.Options() = options;
}

} // namespace

RunOutcome runPing(RunContext& context)
{
    const CliRequest& request = context.request;
    std::string error;
    const auto count = intOption(request, "count", kDefaultEchoCount, 0, 1 << 30, error);
    const auto size = intOption(request, "size", 64, 0, 65535, error);
    const auto ttl = intOption(request, "ttl", 0, 0, 255, error);
    const auto tos = intOption(request, "tos", 0, 0, 255, error);
    if (!count || !size || !ttl || !tos)
        return RunOutcome::refused(error);
    int entry = -1;
    for (int position = 0; position < static_cast<int>(packetSizeEntries().size()); ++position)
        if (packetSizeOfEntry(position) == *size)
            entry = position;
    if (entry < 0)
        return RunOutcome::refused("ping: --size takes 64, 128, 256 or 512 (the Packet Size entries), not " +
                                   request.value("size"));

    CNetUtil netUtil;
    applyEchoOptions(request, netUtil, *ttl, *tos);
    auto job = std::make_shared<PingJob>();
    job->hostText = request.arguments[0];
    job->echoCount = *count;
    job->packetSize = packetSizeOfEntry(entry);
    job->netUtil = &netUtil;

    std::string failure;
    std::int64_t answered = 0;
    ProgressBar progress(static_cast<std::uint64_t>(*count));
    WorkerRun run(context.consumer.dispatch(), probeSteps(*job, failure, [&] {
        const int index = job->stepIndex.load();
        CliRow row = echoRow("ping", static_cast<std::uint64_t>(index), job->hostText, job->probe, paddedRoundTripText);
        if (std::get<bool>(row.fields.back().value))
            ++answered;
        context.output.row(row);
        progress.step(static_cast<std::uint64_t>(index) + 1);
    }), "sondel-ping");
    const bool started = context.consumer.runToEnd(run, job, [raw = job.get()] { PingThreadProc(*raw); });
    progress.clear();
    return endOfProbing(context, *job, started, failure, context.output.rows(), answered);
}

RunOutcome runScan(RunContext& context)
{
    std::string error;
    const auto block = parseScanBlock(context.request.arguments, error);
    if (!block)
        return RunOutcome::refused("scan: " + error);
    if (const auto question = wideBlockQuestion(block->first, block->last);
        question && context.dialogs.message(*question, "Ping Status:", MessageIcon::Question, MessageButtons::YesNo) !=
                        MessageAnswer::Yes)
        return RunOutcome::refused(context.dialogs.lastError());

    CNetUtil netUtil;
    netUtil.Options() = EchoOptions{};
    auto job = std::make_shared<ScanJob>();
    for (std::size_t i = 0; i < 4; ++i) {
        job->octetTexts[i] = std::to_string(block->first[i]);
        job->octetTexts[i + 4] = std::to_string(block->last[i]);
    }
    job->netUtil = &netUtil;
    const Share share = context.share;
    const std::set<std::uint64_t>& held = context.held;
    if (share.count > 1 || !held.empty())
        job->takesPlace = [share, &held](std::uint64_t place) { return share.takes(place) && !held.count(place); };
    const std::uint64_t total = blockAddressCount(block->first, block->last);
    std::uint64_t toProbe = total > share.index - 1 ? (total - (share.index - 1) + share.count - 1) / share.count : 0;
    for (const std::uint64_t place : held)
        if (place < total && share.takes(place) && toProbe > 0)
            --toProbe;

    std::string failure;
    std::int64_t answered = 0;
    std::uint64_t shown = 0;
    ProgressBar progress(toProbe);
    WorkerRun run(context.consumer.dispatch(), probeSteps(*job, failure, [&] {
        const auto octets = parseDottedQuad(job->currentAddress);
        const std::uint64_t place = octets ? placeInBlock(*block, *octets).value_or(0) : 0;
        CliRow row = echoRow("scan", place, job->currentAddress, job->probe, plainRoundTripText);
        if (std::get<bool>(row.fields.back().value))
            ++answered;
        context.output.row(row);
        progress.step(++shown);
    }), "sondel-scan");
    const ProbeLimits limits = probeLimitsFromSettings(kNetScanInFlight, kNetScanMostInFlight);
    const bool started = context.consumer.runToEnd(run, job, [raw = job.get(), limits] { NetScanThreadProc(*raw, limits); });
    progress.clear();
    return endOfProbing(context, *job, started, failure, static_cast<std::int64_t>(shown), answered);
}

RunOutcome runTrace(RunContext& context)
{
    std::string error;
    const auto maxHops = intOption(context.request, "max-hops", 30, 0, 255, error);
    if (!maxHops)
        return RunOutcome::refused(error);
    CNetUtil netUtil;
    netUtil.Options() = EchoOptions{};
    auto job = std::make_shared<TraceJob>();
    job->hostText = context.request.arguments[0];
    job->maxHops = *maxHops;
    job->netUtil = &netUtil;

    std::string failure;
    std::int64_t answered = 0;
    ProgressBar progress(static_cast<std::uint64_t>(*maxHops));
    WorkerRun run(context.consumer.dispatch(), probeSteps(*job, failure, [&] {
        const int hop = job->hop.load();
        const bool alive = job->probe.echoResult != "down";
        CliRow row;
        row.texts = traceRowTexts(hop, job->probe.echoResult, job->probe.roundTripMs, job->hopHostText);
        row.fields = {{"type", std::string("row")},
                      {"tool", std::string("trace")},
                      {"seq", static_cast<std::int64_t>(hop - 1)},
                      {"hop", static_cast<std::int64_t>(hop)},
                      {"rtt", alive ? FieldValue(static_cast<std::int64_t>(job->probe.roundTripMs)) : FieldValue(nullptr)},
                      {"host", alive ? FieldValue(job->hopHostText) : FieldValue(nullptr)},
                      {"alive", alive}};
        if (alive)
            ++answered;
        context.output.row(row);
        progress.step(static_cast<std::uint64_t>(hop));
    }), "sondel-trace");
    const ProbeLimits limits = probeLimitsFromSettings(kTraceMostHopsInFlight, kTraceMostHopsInFlight, kTraceHopInterval);
    const bool started =
        context.consumer.runToEnd(run, job, [raw = job.get(), limits] { TraceRouteThreadProc(*raw, limits); });
    progress.clear();
    RunOutcome outcome = endOfProbing(context, *job, started, failure, context.output.rows(), answered);
    // The destination itself answered the last hop.
    outcome.allAnswered = started && job->destination && job->lastReply == *job->destination;
    return outcome;
}
