#include "device/icmp/EchoProbe.h"

#include "device/icmp/ProbeTargets.h"

#include <algorithm>
#include <chrono>

EchoProbe probeEcho(CNetUtil& netUtil, const std::string& hostText, int dataSize, bool withHardwareAddress,
                    TargetFamilies families)
{
    EchoProbe probe;
    probe.failure = netUtil.TryPrepareTarget(hostText, families);
    if (probe.failure) {
        netUtil.CloseEchoHandle();
        return probe;
    }
    const auto echoStart = std::chrono::steady_clock::now();
    probe.echoResult = netUtil.EchoOnce(dataSize);
    const auto echoTook = std::chrono::steady_clock::now() - echoStart;
    netUtil.CloseEchoHandle();
    // After the echo, not before it: the echo's packet set the kernel resolving the target, so
    // its wait was the resolution's too, and a silent host does not wait twice.
    if (withHardwareAddress)
        probe.hardwareAddress = netUtil.TargetHardwareAddress(
            hardwareAddressWaitAfterEcho(probe.echoResult,
                                         std::chrono::duration_cast<std::chrono::milliseconds>(echoTook)));
    probe.roundTripMs = netUtil.RoundTripTime();
    probe.replyAddress = netUtil.ReplyAddress();
    probe.targetAddress = netUtil.TargetAddress();
    probe.replyHost = netUtil.ReplyHostAddress();
    probe.targetHost = netUtil.TargetHostAddress();
    return probe;
}

std::chrono::milliseconds hardwareAddressWaitAfterEcho(const std::string& echoResult, std::chrono::milliseconds echoTook)
{
    // An answer came only once the kernel knew where to send the request, so the address is in
    // the neighbour table already; the wait is for a table that is slow to say so, and no longer
    // than the answer took. Without an answer the echo's wait was the resolution's.
    const bool answered = !echoResult.empty() && echoResult != "down";
    if (!answered)
        return std::chrono::milliseconds::zero();
    return std::clamp(echoTook, std::chrono::milliseconds::zero(), platform::kHardwareAddressWait);
}

EchoProbe inSequence(CNetUtil& sequence, EchoProbe probe)
{
    if (!probe.failure)
        sequence.FollowEcho(probe.echoResult, probe.roundTripMs, probe.replyHost);
    probe.roundTripMs = sequence.RoundTripTime();
    probe.replyAddress = sequence.ReplyAddress();
    probe.replyHost = sequence.ReplyAddressIn(probe.replyHost.family());
    return probe;
}

std::vector<std::string> echoRowTexts(int index, const std::string& host, const EchoProbe& probe,
                                      std::string (*roundTripText)(std::uint32_t))
{
    // A host that did not answer has no round trip: an earlier reply's time there would read as an
    // answer. "---" rather than nothing, so that the row's columns stay tokens in its file.
    const bool answered = probe.echoResult != "down";
    return {countText(index), host, hardwareAddressText(probe.hardwareAddress),
            answered ? roundTripText(probe.roundTripMs) : std::string(kNoRoundTrip), probe.echoResult};
}
