// The echo half of CNetUtil: one target, one echo at a time, on the worker thread of the tool that asks.
#include "device/icmp/CNetUtil.h"

#include "device/icmp/IcmpPlatform.h"
#include "device/icmp/SendEcho.h"
#include "device/shell/net/HostResolution.h"
#include "common/ui/UserDialogs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint8_t kEchoFill = 0x45;
constexpr std::uint32_t kPlainTimeoutMs = 500;
constexpr std::uint32_t kOptionsTimeoutMs = 3000;
// The hardware-address call answers into 8 bytes but is asked for 6.
constexpr std::size_t kHardwareAddressLength = 6;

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
    target6_.reset();
    if (families == TargetFamilies::IPv4Only) {
        targetAddress_ = resolveHost(hostText);
    } else {
        const std::optional<HostAddress> address = resolveHostAddress(hostText);
        targetAddress_ = address && address->isIPv4() ? address->ipv4Value() : kInvalidAddress;
        if (address && address->isIPv6()) {
            std::uint32_t scopeId = 0;
            if (!address->zone().empty()) {
                const auto zone = icmpPlatform().interfaceOfZone(address->zone());
                if (!zone)
                    return invalidHost;
                scopeId = *zone;
            }
            target6_ = Ipv6Target{address->ipv6Bytes(), scopeId};
        }
    }
    if (targetAddress_ == kInvalidAddress && !target6_)
        return invalidHost;
    if (target6_)
        echoHandle_ = icmpPlatform().openEcho6() ? 1 : kInvalidEchoHandle;
    else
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
    return icmpPlatform().openEcho() ? 1 : kInvalidEchoHandle;
}

void CNetUtil::CloseEchoHandle()
{
    if (echoHandle_ != kInvalidEchoHandle)
        icmpPlatform().closeEcho();
    echoHandle_ = kInvalidEchoHandle;
}

std::string CNetUtil::EchoOnce(int dataSize)
{
    if (dataSize < 0)
        return {};
    if (target6_)
        return EchoOnce6(static_cast<std::size_t>(dataSize));
    // Without a prepared target the address is all ones: that would be a broadcast to the
    // whole link, not an echo to one host.
    if (targetAddress_ == kInvalidAddress)
        return "down";
    const auto size = static_cast<std::size_t>(dataSize);
    const std::size_t replySize = sizeof(EchoReply) + std::max<std::size_t>(size, 8);
    std::unique_ptr<std::uint8_t[]> request(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    std::unique_ptr<std::uint8_t[]> reply(new (std::nothrow) std::uint8_t[replySize]());
    if (!request || !reply)
        return {};
    std::memset(request.get(), kEchoFill, size);

    std::uint32_t count;
    if (options_.Flags == 0) {
        count = SendEcho(echoHandle_, targetAddress_, request.get(), static_cast<std::uint16_t>(size), nullptr,
                         reply.get(), static_cast<std::uint32_t>(replySize), kPlainTimeoutMs);
    } else {
        IpOptionInformation options;
        options.Ttl = options_.Ttl;
        options.Tos = options_.Tos;
        options.Flags = options_.Flags;
        options.OptionsSize = options_.OptionsSize;
        options.OptionsData = options_.OptionsData;
        count = SendEcho(echoHandle_, targetAddress_, request.get(), static_cast<std::uint16_t>(size), &options,
                         reply.get(), static_cast<std::uint32_t>(replySize), kOptionsTimeoutMs);
    }
    if (count == 0)
        return "down";
    EchoReply first;
    std::memcpy(&first, reply.get(), sizeof first);
    roundTripTime_ = first.RoundTripTime;
    replyAddress_ = first.Address;
    return std::to_string(first.DataSize);
}

std::string CNetUtil::EchoOnce6(std::size_t dataSize)
{
    // As the IPv4 echo: its 16-bit size, its fill, its options and time-outs. IPv4 option bytes
    // (routes, timestamps) have nothing to stand for them in IPv6, so such an echo is not sent.
    if (options_.Flags != 0 && options_.OptionsSize != 0)
        return "down";
    Echo6Attempt attempt;
    attempt.destination = target6_->address;
    attempt.scopeId = target6_->scopeId;
    try {
        attempt.data.assign(static_cast<std::uint16_t>(dataSize), kEchoFill);
    } catch (const std::bad_alloc&) {
        return {};
    }
    attempt.timeoutMs = kPlainTimeoutMs;
    if (options_.Flags != 0) {
        attempt.hopLimit = options_.Ttl;
        attempt.trafficClass = options_.Tos;
        attempt.dontFragment = (options_.Flags & platform::kDontFragment) != 0;
        attempt.timeoutMs = kOptionsTimeoutMs;
    }
    const EchoAnswer answer = icmpPlatform().echo6(attempt);
    // What counts as an answer is what the IPv4 echo counts: a reply, or a router's word that
    // the hop limit ran out.
    if (answer.kind != EchoAnswer::Kind::Reply && answer.kind != EchoAnswer::Kind::TimeExceeded)
        return "down";
    roundTripTime_ = answer.roundTripUs / 1000;
    replyAddress6_ = answer.from6;
    return std::to_string(answer.data.size());
}

HostAddress CNetUtil::ReplyHostAddress() const
{
    return target6_ ? HostAddress::ipv6(replyAddress6_) : HostAddress::ipv4(replyAddress_);
}

HostAddress CNetUtil::TargetHostAddress() const
{
    return target6_ ? HostAddress::ipv6(target6_->address) : HostAddress::ipv4(targetAddress_);
}

void CNetUtil::FollowEcho(const std::string& echoResult, std::uint32_t roundTripMs, const HostAddress& replyAddress)
{
    if (replyAddress.isIPv4()) {
        FollowEcho(echoResult, roundTripMs, replyAddress.ipv4Value());
        return;
    }
    if (echoResult.empty() || echoResult == "down")
        return;
    roundTripTime_ = roundTripMs;
    replyAddress6_ = replyAddress.ipv6Bytes();
}

std::string CNetUtil::TargetHardwareAddress()
{
    const std::vector<std::uint8_t> bytes = target6_
        ? icmpPlatform().hardwareAddress6(target6_->address, target6_->scopeId)
        : icmpPlatform().hardwareAddress(targetAddress_);
    // More than the buffer was asked to hold is an answer the call would not have given.
    if (bytes.size() > kHardwareAddressLength)
        return {};
    return HexPairs(bytes, ':');
}

void CNetUtil::FollowEcho(const std::string& echoResult, std::uint32_t roundTripMs, std::uint32_t replyAddress)
{
    if (echoResult.empty() || echoResult == "down")
        return;
    roundTripTime_ = roundTripMs;
    replyAddress_ = replyAddress;
}
