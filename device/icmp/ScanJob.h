#pragma once

#include "device/icmp/CNetUtil.h"
#include "device/icmp/EchoProbe.h"
#include "device/icmp/ProbeTargets.h"
#include "device/shell/run/ProbePipeline.h"
#include "device/shell/run/WorkerRun.h"

#include <array>
#include <optional>
#include <string>

// What a Network Scan run shares with its worker. The worker computes the addresses and probes
// them; the window only reads the current address and probe, which the worker writes before it
// hands the step over and does not touch until the window has answered.
// One address of the sweep while its probe is in flight.
struct ScanSlot {
    std::string address;
    EchoProbe probe;
};

struct ScanJob : JobControl {
    // The octet fields as typed: first address octets 1 to 4, then last address octets 1 to 4.
    std::array<std::string, 8> octetTexts;
    // The window's network object: the rows show what it would hold had it probed every address
    // in turn. Each probe in flight has a CNetUtil of its own.
    CNetUtil* netUtil = nullptr;
    std::string currentAddress;
    EchoProbe probe;
    ProbeSlots<ScanSlot> inFlight;

    // Worker thread, before probe `index`: moves the sweep on and writes the address of that
    // probe; false once the block is done.
    bool hasStep(int index)
    {
        if (index == 0 || !sweep_) {
            std::array<int, 4> first{};
            std::array<int, 4> last{};
            for (std::size_t i = 0; i < 4; ++i) {
                first[i] = leadingInt(octetTexts[i]);
                last[i] = leadingInt(octetTexts[i + 4]);
            }
            sweep_.emplace(first, last);
        }
        const auto octets = sweep_->next();
        if (!octets)
            return false;
        currentAddress = dottedOctets(*octets);
        return true;
    }

private:
    std::optional<OctetSweep> sweep_;
};
