#include "device/scan/ScanAddressText.h"

#include "common/text/LeadingNumber.h"

bool beginsWithDigit(std::string_view text)
{
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

std::array<int, 4> splitAddressOctets(std::string_view text)
{
    std::array<int, 4> octets{};
    for (std::size_t part = 0; part < 3; ++part) {
        const std::size_t dot = text.find('.');
        if (dot == std::string_view::npos)
            continue; // an empty part; the rest stays whole for the fourth
        octets[part] = leadingInt(text.substr(0, dot));
        text.remove_prefix(dot + 1);
    }
    octets[3] = leadingInt(text);
    return octets;
}

std::optional<std::array<int, 4>> dottedQuad(std::string_view text)
{
    std::array<int, 4> octets{};
    for (std::size_t part = 0; part < 4; ++part) {
        const std::size_t end = part < 3 ? text.find('.') : text.size();
        if (end == std::string_view::npos || end == 0 || end > 3)
            return std::nullopt;
        int value = 0;
        for (const char digit : text.substr(0, end)) {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            value = value * 10 + (digit - '0');
        }
        if (value > 255)
            return std::nullopt;
        octets[part] = value;
        text.remove_prefix(part < 3 ? end + 1 : end);
    }
    return octets;
}

bool octetsInRange(const std::array<int, 4>& octets)
{
    for (int octet : octets) {
        if (octet < 0 || octet > 255)
            return false;
    }
    return true;
}
