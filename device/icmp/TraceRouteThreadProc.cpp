#include "device/icmp/TraceRouteThreadProc.h"

#include "device/icmp/IcmpPlatform.h"
#include "device/shell/net/HostResolution.h"
#include "platform/base/PollDeadline.h"
#include "platform/net/Resolver.h"

namespace {

// ReverseLookup writes into a buffer of 256 bytes and is given 255 of them.
constexpr std::size_t kLookupBufferSize = 256;
constexpr std::size_t kLookupCapacity = 255;

bool nextHop(TraceJob& job, int index)
{
    if (index == 0) {
        const auto failure = job.netUtil->TryPrepareTarget(job.hostText, TargetFamilies::IPv4OrIPv6);
        job.netUtil->CloseEchoHandle();
        if (failure) {
            job.inFlight.add(index).probe.failure = failure;
            return true;
        }
        // 0.0.0.0 names no host: there is nothing to trace to.
        const HostAddress target = job.netUtil->TargetHostAddress();
        if (target != HostAddress::ipv4(0))
            job.destination = target;
    }
    const int hop = index + 1;
    if (!traceSendsHop(hop, job.maxHops, job.destination, job.lastReply))
        return false;
    job.inFlight.add(index).hop = hop;
    return true;
}

void probeHop(const TraceJob& job, TraceSlot& slot)
{
    if (slot.probe.failure)
        return;
    icmpPlatform().keepEchoOpenOnThisThread(); // the run's helper threads probe hop after hop
    CNetUtil netUtil; // each hop in flight has its own options and socket
    EchoOptions& options = netUtil.Options();
    options.Ttl = static_cast<std::uint8_t>(slot.hop);
    options.Flags = kTraceEchoFlags;
    slot.probe = probeEcho(netUtil, job.hostText, kTraceEchoDataSize, false, TargetFamilies::IPv4OrIPv6);
    if (slot.probe.failure)
        return;
    // An IPv6 hop is shown in its RFC 5952 form and looked up under ip6.arpa.
    const std::string address = slot.probe.replyHost.isIPv6() ? slot.probe.replyHost.text()
                                                               : platform::formatDotted(slot.probe.replyAddress);
    char lookup[kLookupBufferSize] = {};
    ReverseLookup(address.c_str(), lookup, kLookupCapacity);
    slot.hostText = traceHostText(address, lookup);
}

ProbePipeline::Handed handOver(TraceJob& job, int index)
{
    const std::unique_ptr<TraceSlot> slot = job.inFlight.take(index);
    job.hop = slot->hop;
    job.probe = inSequence(*job.netUtil, slot->probe);
    if (!slot->probe.failure)
        job.destination = slot->probe.targetHost;
    // Before any destination the IPv4 address 0 stands for it, as nothing answers from there.
    const HostAddress destination = job.destination.value_or(HostAddress::ipv4(0));
    job.lastReply = job.netUtil->ReplyAddressIn(destination.family());
    job.hopHostText = slot->hostText;
    if (ProbePipeline::showStep(job) == ProbePipeline::Handed::Ended)
        return ProbePipeline::Handed::Ended;
    return job.lastReply == destination ? ProbePipeline::Handed::Finished : ProbePipeline::Handed::GoOn;
}

} // namespace

void TraceRouteThreadProc(TraceJob& job, ProbeLimits limits)
{
    auto end = ProbePipeline::End::Completed;
    for (int round = 0; job.untilStop || round < job.rounds; ++round) {
        if (round > 0 && !platform::pauseUntil(platform::WaitClock::now() + kTraceRoundPause)) {
            end = ProbePipeline::End::Ended; // Stop came during the pause
            break;
        }
        job.round = round;
        // The end rule compares each hop's reply address with the destination: an earlier
        // trace's or round's last answer must not end this one at a silent first hop. Each round
        // resolves the destination again, as each hop of a round does.
        job.netUtil->ClearReplyAddress();
        job.destination.reset();
        job.lastReply = HostAddress();
        end = ProbePipeline(job, limits).run([&job](int index) { return nextHop(job, index); },
                                             [&job](int index) { probeHop(job, job.inFlight.at(index)); },
                                             [&job](int index) { return handOver(job, index); });
        // Nothing to trace to, or no hop to send: another round would send nothing either.
        if (end == ProbePipeline::End::Ended || !job.destination || job.maxHops < 1)
            break;
    }
    ProbePipeline::finishUnlessEnded(job, end);
}
