#include "device/cli/Shards.h"

#include "device/scan/ScanAddressText.h"

#include <charconv>

namespace {

std::optional<std::uint64_t> decimal(std::string_view text, std::uint64_t most)
{
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > most)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Share> parseShare(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto index = decimal(text.substr(0, slash), 1u << 20);
    const auto count = decimal(text.substr(slash + 1), 1u << 20);
    if (!index || !count || *index < 1 || *index > *count)
        return std::nullopt;
    return Share{*index, *count};
}

std::optional<Octets> parseDottedQuad(std::string_view text)
{
    return dottedQuad(text);
}

std::optional<ScanBlock> parseScanBlock(const std::vector<std::string>& arguments, std::string& error)
{
    if (arguments.empty()) {
        error = "missing target";
        return std::nullopt;
    }
    const std::string& first = arguments[0];
    if (const auto slash = first.find('/'); slash != std::string::npos) {
        if (arguments.size() > 1) {
            error = "a block A.B.C.D/NN takes no last address: " + arguments[1];
            return std::nullopt;
        }
        const auto base = parseDottedQuad(std::string_view(first).substr(0, slash));
        const auto bits = decimal(std::string_view(first).substr(slash + 1), 32);
        if (!base || !bits) {
            error = "malformed address block: " + first + " (A.B.C.D/NN, NN from 0 to 32)";
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (const int octet : *base)
            value = (value << 8) | static_cast<std::uint32_t>(octet);
        const std::uint32_t mask = *bits == 0 ? 0 : ~std::uint32_t{0} << (32 - *bits);
        std::uint32_t low = value & mask;
        std::uint32_t high = low | ~mask;
        if (*bits >= 24 && *bits <= 30) {
            ++low;
            --high;
        }
        ScanBlock block;
        for (int i = 0; i < 4; ++i) {
            block.first[static_cast<std::size_t>(i)] = static_cast<int>((low >> (24 - 8 * i)) & 0xFF);
            block.last[static_cast<std::size_t>(i)] = static_cast<int>((high >> (24 - 8 * i)) & 0xFF);
        }
        return block;
    }
    const auto start = parseDottedQuad(first);
    if (!start) {
        error = "malformed address: " + first + " (four dotted octets from 0 to 255)";
        return std::nullopt;
    }
    ScanBlock block{*start, *start};
    if (arguments.size() > 1) {
        const auto end = parseDottedQuad(arguments[1]);
        if (!end) {
            error = "malformed address: " + arguments[1] + " (four dotted octets from 0 to 255)";
            return std::nullopt;
        }
        block.last = *end;
    }
    return block;
}

std::optional<std::uint64_t> placeInBlock(const ScanBlock& block, const Octets& address)
{
    std::uint64_t place = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (address[i] < block.first[i] || address[i] > block.last[i])
            return std::nullopt;
        place = place * static_cast<std::uint64_t>(block.last[i] - block.first[i] + 1) +
                static_cast<std::uint64_t>(address[i] - block.first[i]);
    }
    return place;
}

Octets addressAtPlace(const ScanBlock& block, std::uint64_t place)
{
    Octets address{};
    for (std::size_t i = 4; i-- > 0;) {
        const auto width = static_cast<std::uint64_t>(block.last[i] - block.first[i] + 1);
        address[i] = block.first[i] + static_cast<int>(place % width);
        place /= width;
    }
    return address;
}

std::vector<ScanBlock> blocksFrom(const ScanBlock& block, const Octets& from)
{
    std::vector<ScanBlock> blocks;
    if (!placeInBlock(block, from))
        return blocks;
    for (std::size_t level = 4; level-- > 0;) {
        ScanBlock part;
        for (std::size_t i = 0; i < 4; ++i) {
            if (i < level) {
                part.first[i] = part.last[i] = from[i];
            } else if (i == level) {
                part.first[i] = level == 3 ? from[i] : from[i] + 1;
                part.last[i] = block.last[i];
            } else {
                part.first[i] = block.first[i];
                part.last[i] = block.last[i];
            }
        }
        if (part.first[level] <= part.last[level])
            blocks.push_back(part);
    }
    return blocks;
}

std::optional<std::vector<int>> parsePortListOption(std::string_view text, std::string& error)
{
    std::vector<int> ports;
    for (;;) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const auto port = decimal(item, 65535);
        if (!port) {
            error = "malformed port list: \"" + std::string(item) + "\" is no port (0 to 65535)";
            return std::nullopt;
        }
        ports.push_back(static_cast<int>(*port));
        if (comma == std::string_view::npos)
            return ports;
        text.remove_prefix(comma + 1);
    }
}

std::optional<std::vector<int>> parsePortRangeOption(std::string_view text, std::string& error)
{
    const auto dash = text.find('-');
    const auto first = dash == std::string_view::npos ? std::nullopt : decimal(text.substr(0, dash), 65535);
    const auto last = dash == std::string_view::npos ? std::nullopt : decimal(text.substr(dash + 1), 65535);
    if (!first || !last || *first > *last) {
        error = "malformed port range: " + std::string(text) + " (A-B, 0 <= A <= B <= 65535)";
        return std::nullopt;
    }
    std::vector<int> ports;
    for (auto port = *first; port <= *last; ++port)
        ports.push_back(static_cast<int>(port));
    return ports;
}

std::vector<std::uint64_t> placesToProbe(std::uint64_t walkLength, const Share& share, const std::set<std::uint64_t>& held)
{
    std::vector<std::uint64_t> places;
    for (std::uint64_t place = share.index - 1; place < walkLength; place += share.count)
        if (!held.count(place))
            places.push_back(place);
    return places;
}
