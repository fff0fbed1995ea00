#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The address block of Network Scan and of the network port scan: the product of four inclusive
// octet ranges, swept like four nested loops (the last octet fastest). A range whose first value
// is above its last is empty and so is the whole block. Octets are not range-checked: a value
// above 255 yields an address text that does not convert, and the probe of that address reports it.
class OctetSweep {
public:
    OctetSweep(const std::array<int, 4>& first, const std::array<int, 4>& last);

    // The next address of the block, or nothing once the block is done.
    std::optional<std::array<int, 4>> next();

private:
    std::array<std::int64_t, 4> first_;
    std::array<std::int64_t, 4> last_;
    std::array<std::int64_t, 4> current_;
    bool started_ = false;
    bool done_ = false;
};

// "%d.%d.%d.%d"
std::string dottedOctets(const std::array<int, 4>& octets);

// How many addresses the block holds: the product of the ranges' lengths, 0 when one is empty.
std::uint64_t blockAddressCount(const std::array<int, 4>& first, const std::array<int, 4>& last);

// A block wider than this is probed only when the user says so: a mistyped octet must not send
// a sweep through tens of thousands of other people's addresses.
inline constexpr std::uint64_t kWidestBlockUnasked = 1024;

// The question to ask before the block is probed, with its count, first and last address;
// nothing when the block is narrow enough to probe unasked.
std::optional<std::string> wideBlockQuestion(const std::array<int, 4>& first, const std::array<int, 4>& last);

// The progress bar of a sweep after one step: it advances by `step` and, once past the
// maximum, starts over from the minimum.
int progressAfterStep(int position, int step = 10, int minimum = 0, int maximum = 100);
