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

std::optional<CNetUtil::PrepareFailure> CNetUtil::TryPrepareTarget(const std::string& hostText)
{
    targetAddress_ = resolveHost(hostText);
    if (targetAddress_ == kInvalidAddress)
        return PrepareFailure{"Invalid Host or IP Entered", "Ping Status:"};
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

std::string CNetUtil::TargetHardwareAddress()
{
    const std::vector<std::uint8_t> bytes = icmpPlatform().hardwareAddress(targetAddress_);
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
