#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How runs on several machines share one sweep, and how a run goes on after an earlier one:
// every target of a walk has its place (0-based, in the order of the one-run walk); share I of N
// takes the places whose remainder by N is I - 1, so N shares take every place exactly once,
// interleaved (each share gets a part of every stretch of the block, and of every port range).

struct Share {
    std::uint64_t index = 1; // 1 to count
    std::uint64_t count = 1;

    bool takes(std::uint64_t place) const { return place % count == index - 1; }
};

// "I/N" with 1 <= I <= N; nothing for anything else.
std::optional<Share> parseShare(std::string_view text);

using Octets = std::array<int, 4>;

// Four dotted decimal octets, each 0 to 255; nothing for anything else.
std::optional<Octets> parseDottedQuad(std::string_view text);

// The block a scan's arguments name: FIRST [LAST] (LAST missing: the first alone), or one
// A.B.C.D/NN. A prefix of 24 to 30 bits leaves out the block's network and broadcast address (as
// fping -g does); a shorter one sweeps every address of it; /31 and /32 both or the one address.
// The block is the product of the four octet ranges (OctetSweep), as the window's fields give it.
struct ScanBlock {
    Octets first{};
    Octets last{};
};
// Nothing with `error` set when an argument is malformed.
std::optional<ScanBlock> parseScanBlock(const std::vector<std::string>& arguments, std::string& error);

// The place of `address` in the block's sweep; nothing when it is not in the block.
std::optional<std::uint64_t> placeInBlock(const ScanBlock& block, const Octets& address);
// The address at `place` of the block's sweep.
Octets addressAtPlace(const ScanBlock& block, std::uint64_t place);

// The addresses of the block from `from` (included) to its end, in sweep order, as at most four
// blocks (the rest of `from`'s last-octet range, then of each higher octet's).
std::vector<ScanBlock> blocksFrom(const ScanBlock& block, const Octets& from);

// The port walk a --list or --range gives: the list in its order (a port given twice walked
// twice), or every port of the range. Nothing with `error` set for a malformed list or range: an
// empty item, anything but decimal digits, a port past 65535, a range whose start is past its end.
std::optional<std::vector<int>> parsePortListOption(std::string_view text, std::string& error);
std::optional<std::vector<int>> parsePortRangeOption(std::string_view text, std::string& error);

// The places of `walkLength` that `share` takes and `held` does not hold, in order.
std::vector<std::uint64_t> placesToProbe(std::uint64_t walkLength, const Share& share, const std::set<std::uint64_t>& held);
