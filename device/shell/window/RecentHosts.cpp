#include "device/shell/window/RecentHosts.h"

#include "common/text/AsciiCase.h"
#include "common/text/LineSplit.h"
#include "common/text/TextHelpers.h"

#include <algorithm>

namespace RecentHosts {
namespace {

void erase(std::vector<std::string>& hosts, std::string_view host)
{
    std::erase_if(hosts, [host](const std::string& kept) { return equalsIgnoringCase(kept, host); });
}

} // namespace

std::vector<std::string> withFirst(std::vector<std::string> hosts, std::string_view host)
{
    host = texts::trimWhiteSpace(host);
    if (host.empty())
        return hosts;
    erase(hosts, host);
    hosts.insert(hosts.begin(), std::string(host));
    if (hosts.size() > kMost)
        hosts.resize(kMost);
    return hosts;
}

std::vector<std::string> without(std::vector<std::string> hosts, std::string_view host)
{
    erase(hosts, host);
    return hosts;
}

std::string join(const std::vector<std::string>& hosts)
{
    std::string text;
    for (const std::string& host : hosts) {
        if (!text.empty())
            text += '\n';
        text += host;
    }
    return text;
}

std::vector<std::string> split(std::string_view text)
{
    std::vector<std::string> hosts;
    for (const std::string_view line : texts::splitLines(text)) {
        if (!texts::trimWhiteSpace(line).empty() && hosts.size() < kMost)
            hosts.emplace_back(line);
    }
    return hosts;
}

} // namespace RecentHosts
