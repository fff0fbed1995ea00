/*
 * Gathers the echoes of a repeated trace into one record per hop and turns a record into the texts
 * of a table row. An echo goes in through add, which counts the loss or reply and keeps the nodes
 * seen at that hop; rowTexts reads the record back through hop. Hop numbers are 1-based, so hop 1
 * sits at index 0.
 */
#include "device/icmp/TraceRounds.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string oneDecimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

} // namespace

void TraceRounds::add(int hop, std::optional<std::uint32_t> roundTripMs, const std::string& host)
{
    if (hop < 1)
        return;
    // A first echo for hop 3 makes records for hops 1 and 2 as well, empty until their own echoes
    // come.
    if (static_cast<std::size_t>(hop) > hops_.size())
        hops_.resize(static_cast<std::size_t>(hop));
    Hop& entry = hops_[static_cast<std::size_t>(hop - 1)];
    if (!roundTripMs) {
        entry.echoes.addLoss();
        return;
    }
    entry.echoes.addReply(*roundTripMs);
    // The same node may answer once with its name and once without (a lookup that failed): it
    // is the address that tells nodes apart.
    const std::string address = hostTextAddress(host);
    const auto known = std::find_if(entry.hosts.begin(), entry.hosts.end(),
                                    [&address](const std::string& seen) { return hostTextAddress(seen) == address; });
    if (known == entry.hosts.end())
        entry.hosts.push_back(host);
    else if (known->size() < host.size())
        *known = host; // the name found later
}

const TraceRounds::Hop* TraceRounds::hop(int hop) const
{
    if (hop < 1 || static_cast<std::size_t>(hop) > hops_.size())
        return nullptr;
    return &hops_[static_cast<std::size_t>(hop - 1)];
}

const std::vector<std::string>& TraceRounds::columns()
{
    static const std::vector<std::string> names{"count", "Loss%", "Snt", "Last", "Avg", "Best", "Wrst", "StDev", "Host"};
    return names;
}

std::vector<std::string> TraceRounds::rowTexts(int hopNumber) const
{
    const Hop* entry = hop(hopNumber);
    if (!entry)
        return {};
    const RoundTripStatistics& s = entry->echoes.statistics();
    std::vector<std::string> texts{std::to_string(hopNumber), oneDecimal(s.lossPercent()) + "%", std::to_string(s.sent())};
    if (s.mean()) {
        // The last reply, as mtr's Last is: a lost last echo leaves it.
        std::optional<std::uint32_t> last;
        // Walks back from the newest echo; the comparison uses i before the decrement, so an empty
        // history reads nothing.
        for (std::size_t i = entry->echoes.size(); i-- > 0 && !last;)
            last = entry->echoes.at(i);
        texts.push_back(last ? std::to_string(*last) : kNoReplyText);
        texts.push_back(oneDecimal(*s.mean()));
        texts.push_back(std::to_string(*s.best()));
        texts.push_back(std::to_string(*s.worst()));
        texts.push_back(oneDecimal(*s.standardDeviation()));
    } else {
        // Five marks stand for Last to StDev, so the row still matches the nine columns.
        texts.insert(texts.end(), 5, kNoReplyText);
    }
    std::string hosts;
    for (const std::string& host : entry->hosts)
        hosts += (hosts.empty() ? "" : kHostSeparator) + host;
    texts.push_back(hosts.empty() ? kNoHostText : hosts);
    return texts;
}

std::string hostTextAddress(const std::string& hostText)
{
    const auto open = hostText.rfind(" [");
    if (open == std::string::npos || hostText.empty() || hostText.back() != ']')
        return hostText;
    return hostText.substr(open + 2, hostText.size() - open - 3);
}
