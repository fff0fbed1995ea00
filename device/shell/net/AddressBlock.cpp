#include "device/shell/net/AddressBlock.h"

#include <cstdint>
#include <cstdio>

OctetSweep::OctetSweep(const std::array<int, 4>& first, const std::array<int, 4>& last)
{
    for (std::size_t i = 0; i < 4; ++i) {
        first_[i] = first[i];
        last_[i] = last[i];
        current_[i] = first[i];
        if (first_[i] > last_[i])
            done_ = true;
    }
}

std::optional<std::array<int, 4>> OctetSweep::next()
{
    if (done_)
        return std::nullopt;
    if (started_) {
        // Like nested loops: the innermost octet that still has room moves on, the ones inside
        // it start again at their first values.
        int position = 3;
        while (position >= 0 && current_[static_cast<std::size_t>(position)] >= last_[static_cast<std::size_t>(position)])
            --position;
        if (position < 0) {
            done_ = true;
            return std::nullopt;
        }
        ++current_[static_cast<std::size_t>(position)];
        for (std::size_t inner = static_cast<std::size_t>(position) + 1; inner < 4; ++inner)
            current_[inner] = first_[inner];
    }
    started_ = true;
    std::array<int, 4> octets{};
    for (std::size_t i = 0; i < 4; ++i)
        octets[i] = static_cast<int>(current_[i]);
    return octets;
}

std::string dottedOctets(const std::array<int, 4>& octets)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

int progressAfterStep(int position, int step, int minimum, int maximum)
{
    const int advanced = position + step;
    return advanced > maximum ? minimum : advanced;
}

std::uint64_t blockAddressCount(const std::array<int, 4>& first, const std::array<int, 4>& last)
{
    std::uint64_t count = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        if (first[i] > last[i])
            return 0;
        // Octets are not range-checked, so the product may pass what 64 bits hold: it stops there.
        const auto length = static_cast<std::uint64_t>(static_cast<std::int64_t>(last[i]) - first[i] + 1);
        count = count > UINT64_MAX / length ? UINT64_MAX : count * length;
    }
    return count;
}

std::optional<std::string> wideBlockQuestion(const std::array<int, 4>& first, const std::array<int, 4>& last)
{
    const std::uint64_t count = blockAddressCount(first, last);
    if (count <= kWidestBlockUnasked)
        return std::nullopt;
    return "The block from " + dottedOctets(first) + " to " + dottedOctets(last) + " holds " +
           std::to_string(count) + " addresses. Probe them all?";
}
