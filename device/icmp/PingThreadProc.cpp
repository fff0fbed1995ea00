#include "device/icmp/PingThreadProc.h"

#include "device/icmp/IcmpPlatform.h"
#include "device/shell/run/ProbePipeline.h"

void PingThreadProc(PingJob& job)
{
    // Every echo of the run goes out on this thread.
    icmpPlatform().keepEchoOpenOnThisThread();
    // No pause between echoes, and never two at once: a user watches one host answer in turn.
    // Ping's rows hold no address, so its host may be of either family.
    ProbePipeline::walkOneAtATime(
        job, [&job](int index) { return job.hasStep(index); },
        [&job](int) {
            job.probe = probeEcho(*job.netUtil, job.hostText, job.packetSize, true, TargetFamilies::IPv4OrIPv6);
        });
}
