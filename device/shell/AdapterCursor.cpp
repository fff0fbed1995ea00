#include "device/icmp/CNetUtil.h"

#include <utility>

CNetUtil::CNetUtil(AdapterSource adapterSource)
    : adapterSource_(adapterSource ? std::move(adapterSource) : AdapterSource([] { return platform::readAdapters(); }))
{
}

int CNetUtil::ReadAdapterList()
{
    auto adapters = adapterSource_();
    if (!adapters || adapters->empty()) {
        adapters_.clear();
        cursor_ = 0;
        return 0;
    }
    adapters_ = std::move(*adapters);
    cursor_ = 0;
    return 1;
}

int CNetUtil::NextAdapter()
{
    if (cursor_ < adapters_.size())
        ++cursor_;
    return cursor_ < adapters_.size() ? 1 : 0;
}

const platform::AdapterInfo* CNetUtil::currentAdapter() const
{
    return cursor_ < adapters_.size() ? &adapters_[cursor_] : nullptr;
}

std::string CNetUtil::AdapterName() const
{
    const auto* adapter = currentAdapter();
    return adapter ? adapter->name : std::string{};
}

std::string CNetUtil::AdapterDescription() const
{
    const auto* adapter = currentAdapter();
    return adapter ? adapter->description : std::string{};
}

std::string CNetUtil::AdapterTypeName() const
{
    const auto* adapter = currentAdapter();
    return adapter ? InterfaceTypeName(adapter->type) : std::string{};
}

std::string CNetUtil::presentedOrNot(std::string platform::AdapterInfo::*field) const
{
    const auto* adapter = currentAdapter();
    if (adapter == nullptr)
        return {};
    const std::string& text = adapter->*field;
    return text.empty() ? std::string("not presented") : text;
}

std::string CNetUtil::FirstIpAddress() const
{
    return presentedOrNot(&platform::AdapterInfo::ipAddress);
}

std::string CNetUtil::FirstIpMask() const
{
    return presentedOrNot(&platform::AdapterInfo::ipMask);
}

std::string CNetUtil::FirstGateway() const
{
    return presentedOrNot(&platform::AdapterInfo::gateway);
}

std::string CNetUtil::DhcpServer() const
{
    return presentedOrNot(&platform::AdapterInfo::dhcpServer);
}

std::string CNetUtil::HardwareAddress() const
{
    const auto* adapter = currentAdapter();
    return adapter ? HexPairs(adapter->hardwareAddress, '-') : std::string{};
}

std::string CNetUtil::InterfaceTypeName(unsigned type)
{
    switch (type) {
    case 6:
        return "Ethernet";
    case 9:
        return "Token ring";
    case 15:
        return "FDDI";
    case 23:
        return "PPP";
    case 24:
        return "Loop Back";
    case 28:
        return "SLIP";
    default: // 1 and every number without a name of its own
        return "Unknown";
    }
}

std::string CNetUtil::HexPairs(std::span<const std::uint8_t> bytes, char separator)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text += separator;
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}
