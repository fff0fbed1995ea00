#pragma once

#include "device/shell/start/AdapterCursor.h"
#include "device/shell/net/HostResolution.h"
#include "platform/net/ArpLookup.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// IP options of an echo. Tools clear all of it when their window opens; a non-zero Flags byte
// makes EchoOnce send with these options and wait 3000 ms instead of 500 ms.
struct EchoOptions {
    std::uint8_t Ttl = 0, Tos = 0, Flags = 0, OptionsSize = 0;
    const std::uint8_t* OptionsData = nullptr;
};

// Which address families a tool's target may have. Tools whose rows and end rules hold IPv4
// addresses prepare IPv4 targets only.
enum class TargetFamilies { IPv4Only, IPv4OrIPv6 };

// The network object each window owns. It is an adapter cursor; its echo half probes one target
// at a time: PrepareTarget, EchoOnce, CloseEchoHandle per step.
class CNetUtil : public AdapterCursor {
public:
    explicit CNetUtil(AdapterSource adapterSource = {}) : AdapterCursor(std::move(adapterSource)) {}

    using EchoHandle = std::uintptr_t;
    static constexpr EchoHandle kInvalidEchoHandle = ~EchoHandle{0};

    EchoOptions& Options() { return options_; }
    // What PrepareTarget tells the user when it fails.
    struct PrepareFailure {
        std::string text;
        std::string caption;
    };
    // Resolves the host text (a name or dotted text) into the target address and opens the echo
    // handle. Tells the user why when either fails, and then gives false.
    bool PrepareTarget(const std::string& hostText);
    // The same on a worker, which tells nobody: what to tell the user when it fails. With
    // IPv4OrIPv6 the host text may also be an IPv6 literal (a zone must name an interface) or a
    // name with only IPv6 addresses (resolveHostAddress); echoes then go over ICMPv6.
    std::optional<PrepareFailure> TryPrepareTarget(const std::string& hostText,
                                                   TargetFamilies families = TargetFamilies::IPv4Only);
    // Shows `failure` as PrepareTarget does.
    static void TellUser(const PrepareFailure& failure);
    // Opens the ICMP socket of the target's family (IPv4 before any target); kInvalidEchoHandle
    // when no socket of either kind can be opened.
    EchoHandle OpenEchoHandle();
    void CloseEchoHandle();
    // One echo of `dataSize` bytes of 0x45 to the target: the echoed size as decimal text,
    // "down" when no reply came (previous round-trip time and reply address kept), "" when
    // memory ran out.
    std::string EchoOnce(int dataSize);
    std::uint32_t RoundTripTime() const { return roundTripTime_; }
    // The last IPv4 reply's address; 0 when the last reply was an IPv6 one, or before any.
    std::uint32_t ReplyAddress() const { return reply_.isIPv4() ? reply_.ipv4Value() : 0; }
    // The last reply's address in the family of the target: ReplyAddress() for an IPv4 target,
    // the answering IPv6 address (all zeros before any) for an IPv6 one.
    HostAddress ReplyHostAddress() const;
    // The last reply's address in `family`: that family's zero address when the last reply was
    // of the other family, or before any.
    HostAddress ReplyAddressIn(HostAddress::Family family) const;
    // Forgets the last reply's address, so that a new run does not take it for an answer of its own.
    void ClearReplyAddress() { reply_ = HostAddress{}; }
    // Takes over the result of an echo that another CNetUtil made, as EchoOnce would have kept it:
    // a reply's round-trip time and address; nothing of an echo without reply.
    void FollowEcho(const std::string& echoResult, std::uint32_t roundTripMs, std::uint32_t replyAddress);
    void FollowEcho(const std::string& echoResult, std::uint32_t roundTripMs, const HostAddress& replyAddress);
    // kInvalidAddress when the target is an IPv6 one, or there is none.
    std::uint32_t TargetAddress() const { return target_ && target_->isIPv4() ? target_->ipv4Value() : kInvalidAddress; }
    bool TargetIsIPv6() const { return target_ && target_->isIPv6(); }
    // The target of either family (its zone left out); an IPv4 one for an IPv4 target.
    HostAddress TargetHostAddress() const;
    // "AA:BB:CC:DD:EE:FF" for an on-link target, "" when there is none: resolved if need be and
    // waited for at most `wait` (0: what the neighbour table knows now).
    std::string TargetHardwareAddress(std::chrono::milliseconds wait = platform::kHardwareAddressWait);

private:
    std::uint32_t roundTripTime_ = 0; // ms of the last reply
    EchoOptions options_;
    // The prepared target, its zone turned into the interface the platform knows (targetScopeId_).
    std::optional<HostAddress> target_;
    std::uint32_t targetScopeId_ = 0;
    HostAddress reply_; // of the last echo that was answered

    EchoHandle echoHandle_ = kInvalidEchoHandle;
};
