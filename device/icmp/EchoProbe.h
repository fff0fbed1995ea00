#pragma once

#include "device/icmp/CNetUtil.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One probe of an ICMP tool, made on the run's worker: the target prepared, one echo, the echo
// handle closed, the hardware address looked up where the tool shows one. The window shows the
// result; it never waits for it.
struct EchoProbe {
    // The target could not be prepared: the window tells the user this and the run ends.
    std::optional<CNetUtil::PrepareFailure> failure;
    std::string hardwareAddress; // "AA:BB:CC:DD:EE:FF", "" when there is none
    std::string echoResult;      // echoed size as text, "down", or "" when memory ran out
    std::uint32_t roundTripMs = 0; // CNetUtil's: kept from the last reply when none came
    std::uint32_t replyAddress = 0;
    std::uint32_t targetAddress = 0;
    // The same two in the target's family; IPv4 ones hold the values above.
    HostAddress replyHost;
    HostAddress targetHost;
};

EchoProbe probeEcho(CNetUtil& netUtil, const std::string& hostText, int dataSize, bool withHardwareAddress,
                    TargetFamilies families = TargetFamilies::IPv4Only);

// How long the hardware-address lookup after an echo that ended with `echoResult` after
// `echoTook` may wait: at most what the answer took (kHardwareAddressWait at the most) when the
// echo was answered, nothing when it was not, since the echo's own wait was the resolution's.
std::chrono::milliseconds hardwareAddressWaitAfterEcho(const std::string& echoResult, std::chrono::milliseconds echoTook);

// `probe`, made by a CNetUtil of its own, as `sequence` would have shown it had it made every
// probe of the run in turn: no reply keeps the round-trip time and reply address of the last one.
EchoProbe inSequence(CNetUtil& sequence, EchoProbe probe);

// What a "down" row shows in its round-trip column.
inline constexpr char kNoRoundTrip[] = "---";

// The five columns of a Ping or Network Scan row for step `index`: count, host, hardware address
// or "---", the round-trip time as `roundTripText` shows it ("---" for a host that did not
// answer), and the echo result.
std::vector<std::string> echoRowTexts(int index, const std::string& host, const EchoProbe& probe,
                                      std::string (*roundTripText)(std::uint32_t));
