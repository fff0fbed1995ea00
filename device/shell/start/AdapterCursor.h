#pragma once

#include "platform/net/Adapters.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Walks the platform's adapter list; every accessor returns a fresh display text for the adapter
// under the cursor (empty when the cursor is on none).
class AdapterCursor {
public:
    // Yields the adapter list, or nothing when it cannot be read.
    using AdapterSource = std::function<std::optional<std::vector<platform::AdapterInfo>>()>;

    // Reads the platform's adapters unless another source is given.
    explicit AdapterCursor(AdapterSource adapterSource = {});

    // Reads the list afresh and puts the cursor on its first adapter: 1, or 0 when the list
    // cannot be read (then the cursor is on none).
    int ReadAdapterList();
    // Moves to the next adapter: 1, or 0 when there is none.
    int NextAdapter();

    std::string AdapterName() const;
    std::string AdapterDescription() const;
    std::string AdapterTypeName() const;
    // The address texts of the first entry of each list, or "not presented" when empty.
    std::string FirstIpAddress() const;
    std::string FirstIpMask() const;
    std::string FirstGateway() const;
    std::string DhcpServer() const;
    // Upper-case hex pairs joined by "-", e.g. "00-0A-1B-2C-3D-4E"; empty for no bytes.
    std::string HardwareAddress() const;

    // The name of an interface type number ("Ethernet", "Loop Back", ... and "Unknown").
    static std::string InterfaceTypeName(unsigned type);
    // Each byte as two upper-case hex digits, joined by `separator`.
    static std::string HexPairs(std::span<const std::uint8_t> bytes, char separator);

private:
    const platform::AdapterInfo* currentAdapter() const;
    std::string presentedOrNot(std::string platform::AdapterInfo::*field) const;

    AdapterSource adapterSource_;
    std::vector<platform::AdapterInfo> adapters_;
    std::size_t cursor_ = 0; // == adapters_.size(): on none
};
