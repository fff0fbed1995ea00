#include "device/icmp/NetScanThreadProc.h"

#include "device/icmp/IcmpPlatform.h"

namespace {

ProbePipeline::Handed handOver(ScanJob& job, int index)
{
    const std::unique_ptr<ScanSlot> slot = job.inFlight.take(index);
    job.currentAddress = slot->address;
    job.probe = inSequence(*job.netUtil, slot->probe);
    return ProbePipeline::showStep(job);
}

} // namespace

void NetScanThreadProc(ScanJob& job, ProbeLimits limits)
{
    const auto end = ProbePipeline(job, limits).run(
        [&job](int index) {
            if (!job.hasStep(index))
                return false;
            job.inFlight.add(index).address = job.currentAddress;
            return true;
        },
        [&job](int index) {
            ScanSlot& slot = job.inFlight.at(index);
            // The run's helper threads probe one address after another.
            icmpPlatform().keepEchoOpenOnThisThread();
            CNetUtil netUtil; // each probe in flight has its own target and socket
            slot.probe = probeEcho(netUtil, slot.address, kNetScanEchoDataSize, true);
        },
        [&job](int index) { return handOver(job, index); });
    ProbePipeline::finishUnlessEnded(job, end);
}
