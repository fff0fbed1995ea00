#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The 48 bits of a hardware address as a row shows it: six hex pairs, each two pairs joined by
// ':' or by '-' (the same all through), or twelve hex digits in a row; either case. Anything
// else, such as "---", an empty text or five pairs, is no address.
std::optional<std::uint64_t> hardwareAddressBits(std::string_view text);

// Who the IEEE registry assigned each block of hardware addresses to, read from its lists as
// Debian's ieee-data ships them: CSV records "Registry,Assignment,Organization Name,Organization
// Address", the assignment 6 hex digits for a 24-bit block (oui.csv), 7 for a 28-bit one (mam.csv)
// and 9 for a 36-bit one (oui36.csv, iab.csv).
class VendorTable {
public:
    // Adds the assignments of one list. A record whose assignment is not 6, 7 or 9 hex digits, or
    // whose organisation is empty, is no assignment: so the header line and broken lines are
    // passed over. The registry lists a few blocks twice; the first record of a block wins.
    void addCsv(std::string_view text);

    // The organisation of the narrowest block that holds the address written as `macText`;
    // empty when the text is no address or no block holds it.
    std::string vendorOf(std::string_view macText) const;

    std::size_t blockCount() const { return blocks_.size(); }

private:
    // Keyed by the block's length in hex digits, then its leading bits.
    static std::uint64_t key(std::size_t digits, std::uint64_t leadingBits) { return digits << 40 | leadingBits; }

    std::unordered_map<std::uint64_t, std::string> blocks_;
};
