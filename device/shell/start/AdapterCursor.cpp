#include "device/shell/start/AdapterCursor.h"

#include <utility>

AdapterCursor::AdapterCursor(AdapterSource adapterSource)
    : adapterSource_(adapterSource ? std::move(adapterSource) : AdapterSource([] { return platform::readAdapters(); }))
{
}

int AdapterCursor::ReadAdapterList()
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

int AdapterCursor::NextAdapter()
{
    if (cursor_ < adapters_.size())
        ++cursor_;
    return cursor_ < adapters_.size() ? 1 : 0;
}

const platform::AdapterInfo* AdapterCursor::currentAdapter() const
{
    return cursor_ < adapters_.size() ? &adapters_[cursor_] : nullptr;
}

std::string AdapterCursor::AdapterName() const
{
    const auto* adapter = currentAdapter();
    return adapter ? adapter->name : std::string{};
}

std::string AdapterCursor::AdapterDescription() const
{
    const auto* adapter = currentAdapter();
    return adapter ? adapter->description : std::string{};
}

std::string AdapterCursor::AdapterTypeName() const
{
    const auto* adapter = currentAdapter();
    return adapter ? InterfaceTypeName(adapter->type) : std::string{};
}

std::string AdapterCursor::presentedOrNot(std::string platform::AdapterInfo::*field) const
{
    const auto* adapter = currentAdapter();
    if (adapter == nullptr)
        return {};
    const std::string& text = adapter->*field;
    return text.empty() ? std::string("not presented") : text;
}

std::string AdapterCursor::FirstIpAddress() const
{
    return presentedOrNot(&platform::AdapterInfo::ipAddress);
}

std::string AdapterCursor::FirstIpMask() const
{
    return presentedOrNot(&platform::AdapterInfo::ipMask);
}

std::string AdapterCursor::FirstGateway() const
{
    return presentedOrNot(&platform::AdapterInfo::gateway);
}

std::string AdapterCursor::DhcpServer() const
{
    return presentedOrNot(&platform::AdapterInfo::dhcpServer);
}

std::string AdapterCursor::HardwareAddress() const
{
    const auto* adapter = currentAdapter();
    return adapter ? HexPairs(adapter->hardwareAddress, '-') : std::string{};
}

std::string AdapterCursor::InterfaceTypeName(unsigned type)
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

std::string AdapterCursor::HexPairs(std::span<const std::uint8_t> bytes, char separator)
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
