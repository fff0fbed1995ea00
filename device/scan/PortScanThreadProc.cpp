#include "device/scan/PortScanThreadProc.h"

#include "device/scan/PortSelection.h"
#include "device/scan/ScanAddressText.h"
#include "device/shell/net/AddressBlock.h"
#include "device/shell/net/HostResolution.h"
#include "platform/net/Resolver.h"

#include <functional>
#include <optional>

namespace {

struct PortTarget {
    std::string host;
    int port;
};

// The targets of a walk, in order: each host with every port of the selection.
class TargetWalk {
public:
    // The next host of the walk, or nothing once there is none.
    using NextHost = std::function<std::optional<std::string>()>;

    TargetWalk(const PortScanJob& job, NextHost nextHost)
        : ports_(PortSelection{job.listMode == 1, job.portList, job.firstPort, job.lastPort}),
          nextHost_(std::move(nextHost))
    {
    }

    std::optional<PortTarget> next()
    {
        for (;;) {
            if (!host_) {
                host_ = nextHost_();
                if (!host_)
                    return std::nullopt;
                ports_.restart();
            }
            if (const auto port = ports_.next())
                return PortTarget{*host_, *port};
            host_.reset();
        }
    }

private:
    PortWalk ports_;
    NextHost nextHost_;
    std::optional<std::string> host_;
};

// A host text and what it resolved to.
struct ResolvedHost {
    std::string text;
    std::optional<HostAddress> address;
};

// `resolved`: a host the walk's caller has resolved already.
void runPortScan(PortScanJob& job, ProbeLimits limits, TargetWalk walk, std::optional<ResolvedHost> resolved = {})
{
    const bool slow = job.slow == 1;

    const auto end = ProbePipeline(job, limits).run(
        [&](int index) {
            const auto target = walk.next();
            if (!target)
                return false;
            if (!resolved || target->host != resolved->text)
                resolved = ResolvedHost{target->host, portScanHostAddress(target->host)};
            PortScanSlot& slot = job.inFlight.add(index);
            slot.host = target->host;
            slot.address = resolved->address;
            slot.port = target->port;
            return true;
        },
        [&](int index) {
            PortScanSlot& slot = job.inFlight.at(index);
            slot.result = probePort(slot.address, slot.port, slow);
        },
        [&](int index) {
            const std::unique_ptr<PortScanSlot> slot = job.inFlight.take(index);
            job.host = slot->host;
            job.currentPort = slot->port;
            job.result = slot->result;
            return ProbePipeline::showStep(job);
        });
    // Told after a Stop too, though then the channel answers at once and the window, which
    // stopped the run, shows the finish itself.
    job.tellWindow(WM_PORTSCAN_DONE);
    ProbePipeline::finishUnlessEnded(job, end);
}

// One host, once.
TargetWalk::NextHost onlyHost(std::string host)
{
    return [host = std::move(host), given = false]() mutable -> std::optional<std::string> {
        if (given)
            return std::nullopt;
        given = true;
        return host;
    };
}

} // namespace

std::optional<HostAddress> portScanHostAddress(const std::string& hostText)
{
    const auto dottedFirst = [](const std::string& text) -> std::optional<std::uint32_t> {
        const std::uint32_t dotted = platform::inetAddr(text);
        const std::uint32_t address = dotted != kInvalidAddress ? dotted : resolveHost(text);
        return address != kInvalidAddress ? std::optional(address) : std::nullopt;
    };
    return hostAddressOf(narrowedHostText(hostText), dottedFirst, hostResolver());
}

void PortScanThreadProc(HostPortScanJob& job, ProbeLimits limits)
{
    runPortScan(job, limits, TargetWalk(job, onlyHost(job.host)));
}

void NetPortScanThreadProc(NetPortScanJob& job, ProbeLimits limits)
{
    if (job.startOctets[0] == 0) {
        ResolvedHost host{job.host, portScanHostAddress(job.host)};
        if (!host.address && beginsWithDigit(job.host)) {
            job.tellWindow(WM_PORTSCAN_NO_HOST);
            return;
        }
        runPortScan(job, limits, TargetWalk(job, onlyHost(job.host)), std::move(host));
        return;
    }
    auto sweep = std::make_shared<OctetSweep>(job.startOctets, job.endOctets);
    runPortScan(job, limits, TargetWalk(job, [sweep]() -> std::optional<std::string> {
                    if (const auto octets = sweep->next())
                        return dottedOctets(*octets);
                    return std::nullopt;
                }));
}
