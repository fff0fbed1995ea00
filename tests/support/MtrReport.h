#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

// The hops of `mtr --report --no-dns`: each hop's addresses (the first on the hop's own line,
// more on the lines after it that carry no hop number, "???" for a hop that never answered), its
// loss ("0.0%") and its echoes sent.
struct MtrHop {
    std::vector<std::string> addresses;
    std::string loss;
    int sent = 0;
};

inline std::vector<MtrHop> parseMtrReport(const std::string& report)
{
    std::vector<MtrHop> hops;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t mark = line.find("|--");
        if (mark == std::string::npos)
            continue;
        std::istringstream after(line.substr(mark + 3));
        std::string address;
        after >> address;
        const std::string before = line.substr(0, mark);
        const bool numbered = before.find('.') != std::string::npos;
        if (!numbered) {
            if (!hops.empty() && !address.empty())
                hops.back().addresses.push_back(address);
            continue;
        }
        MtrHop hop;
        hop.addresses.push_back(address);
        after >> hop.loss >> hop.sent;
        hops.push_back(hop);
    }
    return hops;
}
