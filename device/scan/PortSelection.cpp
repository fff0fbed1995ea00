#include "device/scan/PortSelection.h"

#include "common/text/LeadingNumber.h"

std::vector<int> parsePortList(std::string_view text)
{
    std::vector<int> ports;
    for (;;) {
        const std::size_t comma = text.find(',');
        ports.push_back(leadingInt(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return ports;
        text.remove_prefix(comma + 1);
    }
}

PortWalk::PortWalk(PortSelection selection) : selection_(std::move(selection)) {}

std::optional<int> PortWalk::next()
{
    if (selection_.listMode) {
        if (position_ >= static_cast<std::int64_t>(selection_.portList.size()))
            return std::nullopt;
        return selection_.portList[static_cast<std::size_t>(position_++)];
    }
    const std::int64_t port = std::int64_t{selection_.firstPort} + position_;
    if (port > selection_.lastPort)
        return std::nullopt;
    ++position_;
    return static_cast<int>(port);
}
