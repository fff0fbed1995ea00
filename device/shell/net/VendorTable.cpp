#include "device/shell/net/VendorTable.h"

#include "device/shell/net/CsvRecords.h"

#include <array>
#include <charconv>

namespace {

constexpr std::size_t kAddressDigits = 12;
constexpr std::array<std::size_t, 3> kBlockDigits = {9, 7, 6}; // narrowest first
constexpr std::size_t kAssignmentField = 1;
constexpr std::size_t kOrganisationField = 2;

std::optional<std::uint64_t> hexBits(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t bits = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, failure] = std::from_chars(digits.data(), end, bits, 16);
    if (failure != std::errc() || stop != end)
        return std::nullopt;
    return bits;
}

bool isBlockLength(std::size_t digits)
{
    for (const std::size_t length : kBlockDigits) {
        if (digits == length)
            return true;
    }
    return false;
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<std::uint64_t> hardwareAddressBits(std::string_view text)
{
    constexpr std::size_t kPairs = kAddressDigits / 2;
    if (text.size() == kAddressDigits)
        return hexBits(text);
    if (text.size() != kPairs * 3 - 1 || (text[2] != ':' && text[2] != '-'))
        return std::nullopt;
    std::string digits;
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
        if (pair > 0 && text[pair * 3 - 1] != text[2])
            return std::nullopt;
        digits += text.substr(pair * 3, 2);
    }
    return hexBits(digits);
}

void VendorTable::addCsv(std::string_view text)
{
    for (const std::vector<std::string>& record : csvRecords(text)) {
        if (record.size() <= kOrganisationField)
            continue;
        const std::string_view assignment = trimmed(record[kAssignmentField]);
        const std::string_view organisation = trimmed(record[kOrganisationField]);
        if (!isBlockLength(assignment.size()) || organisation.empty())
            continue;
        if (const auto bits = hexBits(assignment))
            blocks_.try_emplace(key(assignment.size(), *bits), organisation);
    }
}

std::string VendorTable::vendorOf(std::string_view macText) const
{
    const auto address = hardwareAddressBits(macText);
    if (!address)
        return {};
    for (const std::size_t digits : kBlockDigits) {
        const auto block = blocks_.find(key(digits, *address >> (4 * (kAddressDigits - digits))));
        if (block != blocks_.end())
            return block->second;
    }
    return {};
}
