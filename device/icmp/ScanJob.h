#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/EchoProbe.h"
#include "device/icmp/ProbeTargets.h"
#include "device/shell/run/ProbePipeline.h"
#include "device/shell/run/WorkerRun.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

// What a Network Scan run shares with its worker. The worker computes the addresses and probes
// them; the window only reads the current address and probe, which the worker writes before it
// hands the step over and does not touch until the window has answered.
// One address of the sweep while its probe is in flight.
struct ScanSlot {
    std::string address;
    EchoProbe probe;
};

struct ScanJob : JobControl {
    // The first and last address of the block the octet fields give, each field read as a
    // leading decimal number.
    static std::pair<std::array<int, 4>, std::array<int, 4>> blockOf(const std::array<std::string, 8>& octetTexts)
    {
        std::pair<std::array<int, 4>, std::array<int, 4>> block{};
        for (std::size_t i = 0; i < 4; ++i) {
            block.first[i] = leadingInt(octetTexts[i]);
            block.second[i] = leadingInt(octetTexts[i + 4]);
        }
        return block;
    }

    // The octet fields as typed: first address octets 1 to 4, then last address octets 1 to 4.
    std::array<std::string, 8> octetTexts;
    // The window's network object: the rows show what it would hold had it probed every address
    // in turn. Each probe in flight has a CNetUtil of its own.
    CNetUtil* netUtil = nullptr;
    std::string currentAddress;
    EchoProbe probe;
    ProbeSlots<ScanSlot> inFlight;
    // Which addresses the run probes, by their 0-based place in the sweep; unset: all of them. A
    // run that shares a block with others, or goes on after an earlier one, probes only its part.
    std::function<bool(std::uint64_t place)> takesPlace;

    // Worker thread, before probe `index`: moves the sweep on and writes the address of that
    // probe; false once the block is done.
    bool hasStep(int index)
    {
        if (index == 0 || !sweep_) {
            const auto [first, last] = blockOf(octetTexts);
            sweep_.emplace(first, last);
            place_ = 0;
        }
        for (;;) {
            const auto octets = sweep_->next();
            if (!octets)
                return false;
            if (!takesPlace || takesPlace(place_++)) {
                currentAddress = dottedOctets(*octets);
                return true;
            }
        }
    }

private:
    std::optional<OctetSweep> sweep_;
    std::uint64_t place_ = 0;
};
