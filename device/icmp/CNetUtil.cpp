// The echo half of CNetUtil: one target, one echo at a time, on the worker thread of the tool that asks.
#include "device/icmp/CNetUtil.h"

#include "device/icmp/IcmpPlatform.h"
#include "device/icmp/SendEcho.h"
#include "device/shell/net/HostResolution.h"
#include "common/ui/UserDialogs.h"

#include <new>

namespace {

constexpr std::uint8_t kEchoFill = 0x45;
constexpr std::uint32_t kPlainTimeoutMs = 500;
constexpr std::uint32_t kOptionsTimeoutMs = 3000;
// The hardware-address call answers into 8 bytes but is asked for 6.
constexpr std::size_t kHardwareAddressLength = 6;

platform::IcmpAddress icmpAddress(const HostAddress& address)
{
    if (address.isIPv6())
        return address.ipv6Bytes();
    return address.ipv4Value();
}

HostAddress hostAddress(const platform::IcmpAddress& address)
{
    return address.isIpv6() ? HostAddress::ipv6(address.bytes()) : HostAddress::ipv4(address.ipv4Value());
}

} // namespace

bool CNetUtil::PrepareTarget(const std::string& hostText)
{
    const std::optional<PrepareFailure> failure = TryPrepareTarget(hostText);
    if (failure)
        TellUser(*failure);
    return !failure;
}

std::optional<CNetUtil::PrepareFailure> CNetUtil::TryPrepareTarget(const std::string& hostText,
                                                                    TargetFamilies families)
{
    const PrepareFailure invalidHost{"Invalid Host or IP Entered", "Ping Status:"};
    target_.reset();
    targetScopeId_ = 0;
    std::optional<HostAddress> address;
    if (families == TargetFamilies::IPv4Only) {
        const std::uint32_t ipv4 = resolveHost(hostText);
        if (ipv4 != kInvalidAddress)
            address = HostAddress::ipv4(ipv4);
    } else {
        address = resolveHostAddress(hostText);
    }
    if (!address || (address->isIPv4() && address->ipv4Value() == kInvalidAddress))
        return invalidHost;
    if (address->isIPv6() && !address->zone().empty()) {
        const auto zone = icmpPlatform().interfaceOfZone(address->zone());
        if (!zone)
            return invalidHost;
        targetScopeId_ = *zone;
    }
    target_ = address->isIPv6() ? HostAddress::ipv6(address->ipv6Bytes()) : *address;
    echoHandle_ = OpenEchoHandle();
    if (echoHandle_ == kInvalidEchoHandle)
        return PrepareFailure{"Could not create ICMP handle", "Ping Error:"};
    return std::nullopt;
}

void CNetUtil::TellUser(const PrepareFailure& failure)
{
    userDialogs().message(failure.text, failure.caption, MessageIcon::Error);
}

CNetUtil::EchoHandle CNetUtil::OpenEchoHandle()
{
    // The handle stands for the socket the platform keeps open; its value carries nothing.
    const auto family = TargetIsIPv6() ? platform::IcmpFamily::Ipv6 : platform::IcmpFamily::Ipv4;
    return icmpPlatform().openEcho(family) ? 1 : kInvalidEchoHandle;
}

void CNetUtil::CloseEchoHandle()
{
    if (echoHandle_ != kInvalidEchoHandle)
        icmpPlatform().closeEcho();
    echoHandle_ = kInvalidEchoHandle;
}

std::string CNetUtil::EchoOnce(int dataSize)
{
    // Without a prepared target there is nobody to ask: an all-ones IPv4 address would be a
    // broadcast to the whole link, not an echo to one host.
    if (dataSize < 0)
        return {};
    if (!target_)
        return "down";
    // IPv4 option bytes (routes, timestamps) have nothing to stand for them in IPv6, so such an
    // echo is not sent.
    const bool withOptions = options_.Flags != 0;
    if (target_->isIPv6() && withOptions && options_.OptionsSize != 0)
        return "down";

    EchoAttempt attempt;
    attempt.destination = icmpAddress(*target_);
    attempt.scopeId = targetScopeId_;
    attempt.timeoutMs = withOptions ? kOptionsTimeoutMs : kPlainTimeoutMs;
    try {
        // The size goes out as the echo call's 16-bit field carries it.
        attempt.data.assign(static_cast<std::uint16_t>(dataSize), kEchoFill);
        if (withOptions) {
            attempt.ttl = options_.Ttl;
            attempt.tos = options_.Tos;
            // Don't-fragment is the one IP flag an IPv6 echo has.
            attempt.flags = target_->isIPv6() ? options_.Flags & platform::kDontFragment : options_.Flags;
            if (options_.OptionsData)
                attempt.options.assign(options_.OptionsData, options_.OptionsData + options_.OptionsSize);
            else
                attempt.options.assign(options_.OptionsSize, 0);
        }
    } catch (const std::bad_alloc&) {
        return {};
    }

    const EchoAnswer answer = echoThroughPlatform(attempt);
    // A reply counts, and so does a router's word that the TTL ran out (Trace Route's hops).
    if (answer.kind != EchoAnswer::Kind::Reply && answer.kind != EchoAnswer::Kind::TimeExceeded)
        return "down";
    roundTripTime_ = answer.roundTripUs / 1000; // whole milliseconds, cut
    reply_ = hostAddress(answer.from);
    return std::to_string(answer.data.size());
}

HostAddress CNetUtil::ReplyHostAddress() const
{
    return ReplyAddressIn(TargetIsIPv6() ? HostAddress::Family::IPv6 : HostAddress::Family::IPv4);
}

HostAddress CNetUtil::ReplyAddressIn(HostAddress::Family family) const
{
    if (reply_.family() == family)
        return reply_;
    return family == HostAddress::Family::IPv6 ? HostAddress::ipv6({}) : HostAddress::ipv4(0);
}

HostAddress CNetUtil::TargetHostAddress() const
{
    return target_ ? *target_ : HostAddress::ipv4(kInvalidAddress);
}

void CNetUtil::FollowEcho(const std::string& echoResult, std::uint32_t roundTripMs, const HostAddress& replyAddress)
{
    if (echoResult.empty() || echoResult == "down")
        return;
    roundTripTime_ = roundTripMs;
    reply_ = replyAddress;
}

std::string CNetUtil::TargetHardwareAddress(std::chrono::milliseconds wait)
{
    if (!target_)
        return {};
    const std::vector<std::uint8_t> bytes = icmpPlatform().hardwareAddress(icmpAddress(*target_), targetScopeId_, wait);
    // More than the buffer was asked to hold is an answer the call would not have given.
    if (bytes.size() > kHardwareAddressLength)
        return {};
    return HexPairs(bytes, ':');
}

void CNetUtil::FollowEcho(const std::string& echoResult, std::uint32_t roundTripMs, std::uint32_t replyAddress)
{
    FollowEcho(echoResult, roundTripMs, HostAddress::ipv4(replyAddress));
}
