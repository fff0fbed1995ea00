#include "device/icmp/EchoProbe.h"

#include "device/icmp/ProbeTargets.h"

EchoProbe probeEcho(CNetUtil& netUtil, const std::string& hostText, int dataSize, bool withHardwareAddress,
                    TargetFamilies families)
{
    EchoProbe probe;
    probe.failure = netUtil.TryPrepareTarget(hostText, families);
    if (probe.failure) {
        netUtil.CloseEchoHandle();
        return probe;
    }
    if (withHardwareAddress)
        probe.hardwareAddress = netUtil.TargetHardwareAddress();
    probe.echoResult = netUtil.EchoOnce(dataSize);
    netUtil.CloseEchoHandle();
    probe.roundTripMs = netUtil.RoundTripTime();
    probe.replyAddress = netUtil.ReplyAddress();
    probe.targetAddress = netUtil.TargetAddress();
    probe.replyHost = netUtil.ReplyHostAddress();
    probe.targetHost = netUtil.TargetHostAddress();
    return probe;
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
