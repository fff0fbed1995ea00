// The host and the network port scan without a window: the windows' job records and workers over
// the ports (and addresses) of the run's share.
#include "device/cli/CliRun.h"

#include "device/scan/PortProbe.h"
#include "device/scan/PortScanThreadProc.h"
#include "device/scan/ScanAddressText.h"
#include "device/shell/net/AddressBlock.h"

#include <map>

namespace {

std::optional<std::vector<int>> portWalkOf(const CliRequest& request, std::string& error)
{
    if (request.has("list") == request.has("range")) {
        error = request.tool->name + ": give the ports with either --list P,P,... or --range A-B";
        return std::nullopt;
    }
    auto ports = request.has("list") ? parsePortListOption(request.value("list"), error)
                                     : parsePortRangeOption(request.value("range"), error);
    if (!ports)
        error = request.tool->name + ": " + error;
    return ports;
}

// One job of a run: its targets and, for each of its steps in order, the place in the one-run
// walk the step stands for.
struct PortScanPart {
    std::shared_ptr<PortScanJob> job;
    std::function<void(ProbeLimits)> walk;
    std::vector<std::uint64_t> places; // by step: the place of the step's host and port
};

template <class Job>
void selectPorts(Job& job, const std::vector<int>& ports, bool slow)
{
    job.listMode = 1;
    job.portList = ports;
    job.slow = slow ? 1 : 0;
}

RunOutcome servePortScan(RunContext& context, std::vector<PortScanPart> parts, const std::string& tool)
{
    std::uint64_t total = 0;
    for (const PortScanPart& part : parts)
        total += part.places.size();
    ProgressBar progress(total);
    std::uint64_t probed = 0;
    std::string failure;
    RunOutcome outcome;
    const bool slow = context.request.has("slow");
    for (PortScanPart& part : parts) {
        PortScanJob& job = *part.job;
        selectPorts(job, job.portList, slow);
        WorkerRun run(context.consumer.dispatch(), [&](int message, JobControl&) {
            if (message == WM_PORTSCAN_DONE)
                return 0;
            if (message != WM_PROBE_STEP)
                return 0;
            if (job.result == PortProbeResult::NoSocket) {
                failure = "no socket could be made for the connects";
                return 1;
            }
            const auto step = static_cast<std::size_t>(job.stepIndex.load());
            const std::uint64_t place = step < part.places.size() ? part.places[step] : 0;
            CliRow row;
            const bool open = job.result == PortProbeResult::Open;
            row.shown = open;
            if (open) {
                row.texts = openPortRowTexts(job.host, job.currentPort);
                ++job.openCount;
            }
            const std::vector<std::string> texts = openPortRowTexts(job.host, job.currentPort);
            row.fields = {{"type", std::string("row")},
                          {"tool", tool},
                          {"seq", static_cast<std::int64_t>(place)},
                          {"host", job.host},
                          {"port", static_cast<std::int64_t>(job.currentPort)},
                          {"service", texts.size() > 2 && !texts[2].empty() ? FieldValue(texts[2]) : FieldValue(nullptr)},
                          {"state", std::string(open ? "open" : job.result == PortProbeResult::NotProbed ? "not probed" : "closed")}};
            context.output.row(row);
            progress.step(++probed);
            return 0;
        }, "sondel-portscan");
        const ProbeLimits limits = probeLimitsFromSettings(kPortScanInFlight, kPortScanMostInFlight, kPortScanSendInterval);
        const bool started = context.consumer.runToEnd(run, part.job, [walk = part.walk, limits] { walk(limits); });
        outcome = endOfRun(context, started, job.finished.load() == 1, failure);
        if (outcome.end != RunEnd::Done)
            break;
    }
    progress.clear();
    if (outcome.end == RunEnd::Done || outcome.end == RunEnd::Interrupted) {
        std::int64_t open = 0;
        for (const PortScanPart& part : parts)
            open += part.job->openCount;
        context.dialogs.message("Portscan finish " + std::to_string(open) + " open Ports found", "PortScan Status:",
                                MessageIcon::Information, MessageButtons::Ok);
    }
    return outcome;
}

} // namespace

RunOutcome runPorts(RunContext& context)
{
    std::string error;
    const auto ports = portWalkOf(context.request, error);
    if (!ports)
        return RunOutcome::refused(error);
    PortScanPart part;
    auto job = std::make_shared<HostPortScanJob>();
    job->host = context.request.arguments[0];
    for (const std::uint64_t place : placesToProbe(ports->size(), context.share, context.held)) {
        job->portList.push_back((*ports)[place]);
        part.places.push_back(place);
    }
    part.walk = [raw = job.get()](ProbeLimits limits) { PortScanThreadProc(*raw, limits); };
    part.job = job;
    std::vector<PortScanPart> parts;
    if (!part.places.empty())
        parts.push_back(std::move(part));
    return servePortScan(context, std::move(parts), "ports");
}

RunOutcome runNetPorts(RunContext& context)
{
    std::string error;
    const auto ports = portWalkOf(context.request, error);
    if (!ports)
        return RunOutcome::refused(error);
    const std::vector<std::string>& arguments = context.request.arguments;
    const std::uint64_t portCount = ports->size();
    // The share is one of the ports: every address is probed on the ports of the share.
    std::vector<std::uint64_t> sharePorts;
    for (std::uint64_t position = context.share.index - 1; position < portCount; position += context.share.count)
        sharePorts.push_back(position);

    std::vector<PortScanPart> parts;
    const auto addPart = [&](std::shared_ptr<NetPortScanJob> job, std::vector<std::uint64_t> places,
                             const std::vector<int>& partPorts) {
        job->portList = partPorts;
        PortScanPart part;
        part.walk = [raw = job.get()](ProbeLimits limits) { NetPortScanThreadProc(*raw, limits); };
        part.job = std::move(job);
        part.places = std::move(places);
        if (!part.places.empty())
            parts.push_back(std::move(part));
    };

    const bool isAddress = beginsWithDigit(arguments[0]);
    if (!isAddress) {
        // A name is scanned as one host, as the window scans it; the end field does not count.
        if (arguments.size() > 1)
            return RunOutcome::refused("netports: a host name is scanned alone; it takes no end address");
        auto job = std::make_shared<NetPortScanJob>();
        job->host = arguments[0];
        std::vector<std::uint64_t> places;
        std::vector<int> partPorts;
        for (const std::uint64_t position : sharePorts)
            if (!context.held.count(position)) {
                places.push_back(position);
                partPorts.push_back((*ports)[position]);
            }
        addPart(job, places, partPorts);
        return servePortScan(context, std::move(parts), "netports");
    }
    const auto block = parseScanBlock(arguments, error);
    if (!block)
        return RunOutcome::refused("netports: " + error);
    if (block->first[0] == 0)
        return RunOutcome::refused("Invalid Host or IP Entered");
    if (const auto question = wideBlockQuestion(block->first, block->last);
        question && context.dialogs.message(*question, "PortScan Status:", MessageIcon::Question,
                                            MessageButtons::YesNo) != MessageAnswer::Yes)
        return RunOutcome::refused(context.dialogs.lastError());

    // Addresses up to the last one an earlier run touched go one by one with what is left of
    // their ports; the addresses after it as whole blocks.
    const std::uint64_t addresses = blockAddressCount(block->first, block->last);
    std::optional<std::uint64_t> lastTouched;
    for (const std::uint64_t place : context.held)
        if (place / portCount < addresses)
            lastTouched = std::max(lastTouched.value_or(0), place / portCount);
    const auto partOf = [&](const ScanBlock& part, std::uint64_t firstAddress, const std::vector<std::uint64_t>& positions) {
        auto job = std::make_shared<NetPortScanJob>();
        job->startOctets = part.first;
        job->endOctets = part.last;
        std::vector<int> partPorts;
        for (const std::uint64_t position : positions)
            partPorts.push_back((*ports)[position]);
        std::vector<std::uint64_t> places;
        const std::uint64_t count = blockAddressCount(part.first, part.last);
        for (std::uint64_t address = 0; address < count; ++address)
            for (const std::uint64_t position : positions)
                places.push_back((firstAddress + address) * portCount + position);
        addPart(job, places, partPorts);
    };
    std::uint64_t nextAddress = 0;
    if (lastTouched) {
        for (std::uint64_t address = 0; address <= *lastTouched; ++address) {
            std::vector<std::uint64_t> left;
            for (const std::uint64_t position : sharePorts)
                if (!context.held.count(address * portCount + position))
                    left.push_back(position);
            const Octets octets = addressAtPlace(*block, address);
            if (!left.empty())
                partOf(ScanBlock{octets, octets}, address, left);
        }
        nextAddress = *lastTouched + 1;
    }
    if (nextAddress < addresses) {
        std::uint64_t firstOfPart = nextAddress;
        for (const ScanBlock& part : blocksFrom(*block, addressAtPlace(*block, nextAddress))) {
            partOf(part, firstOfPart, sharePorts);
            firstOfPart += blockAddressCount(part.first, part.last);
        }
    }
    return servePortScan(context, std::move(parts), "netports");
}
