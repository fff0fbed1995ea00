#pragma once

#include "platform/Adapters.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// IP options of an echo. Tools clear all of it when their window opens; a non-zero Flags byte
// makes EchoOnce send with these options and wait 3000 ms instead of 500 ms.
struct EchoOptions {
    std::uint8_t Ttl = 0, Tos = 0, Flags = 0, OptionsSize = 0;
    const std::uint8_t* OptionsData = nullptr;
};

// The network object each window owns. Its adapter cursor walks the platform's adapter list;
// every accessor returns a fresh display text for the adapter under the cursor (empty when the
// cursor is on none). Its echo half probes one target at a time: PrepareTarget, EchoOnce,
// CloseEchoHandle per step.
class CNetUtil {
public:
    // Yields the adapter list, or nothing when it cannot be read.
    using AdapterSource = std::function<std::optional<std::vector<platform::AdapterInfo>>()>;

    // Reads the platform's adapters unless another source is given.
    explicit CNetUtil(AdapterSource adapterSource = {});

    // --- Adapter cursor ---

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

    // --- Echo target ---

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
    // The same on a worker, which tells nobody: what to tell the user when it fails.
    std::optional<PrepareFailure> TryPrepareTarget(const std::string& hostText);
    // Shows `failure` as PrepareTarget does.
    static void TellUser(const PrepareFailure& failure);
    // Opens the ICMP socket; kInvalidEchoHandle when no socket of either kind can be opened.
    EchoHandle OpenEchoHandle();
    void CloseEchoHandle();
    // One echo of `dataSize` bytes of 0x45 to the target: the echoed size as decimal text,
    // "down" when no reply came (previous round-trip time and reply address kept), "" when
    // memory ran out.
    std::string EchoOnce(int dataSize);
    std::uint32_t RoundTripTime() const { return roundTripTime_; }
    std::uint32_t ReplyAddress() const { return replyAddress_; }
    // Forgets the last reply's address, so that a new run does not take it for an answer of its own.
    void ClearReplyAddress() { replyAddress_ = 0; }
    std::uint32_t TargetAddress() const { return targetAddress_; }
    // "AA:BB:CC:DD:EE:FF" for an on-link target, "" when there is none.
    std::string TargetHardwareAddress();

    // The name of an interface type number ("Ethernet", "Loop Back", ... and "Unknown").
    static std::string InterfaceTypeName(unsigned type);
    // Each byte as two upper-case hex digits, joined by `separator`.
    static std::string HexPairs(std::span<const std::uint8_t> bytes, char separator);

private:
    const platform::AdapterInfo* currentAdapter() const;
    std::string presentedOrNot(std::string platform::AdapterInfo::*field) const;

    std::uint32_t roundTripTime_ = 0; // ms of the last reply
    EchoOptions options_;
    std::uint32_t replyAddress_ = 0;
    std::uint32_t targetAddress_ = 0xFFFFFFFFu;

    AdapterSource adapterSource_;
    std::vector<platform::AdapterInfo> adapters_;
    std::size_t cursor_ = 0; // == adapters_.size(): on none

    EchoHandle echoHandle_ = kInvalidEchoHandle;
};
