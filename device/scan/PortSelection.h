#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The ports of a port-scan run, as the List or the Range field gives them.
struct PortSelection {
    bool listMode = true;
    std::vector<int> portList; // List mode: in the order entered, a port given twice probed twice
    int firstPort = 0;         // Range mode: every port from the first to the last, inclusive
    int lastPort = 0;
};

// The List field: comma-separated items, each read as a leading decimal number, so an empty item
// (or an empty field) is port 0 and "20-25" is port 20.
std::vector<int> parsePortList(std::string_view text);

// The ports of a selection in order, again from the first after restart().
class PortWalk {
public:
    explicit PortWalk(PortSelection selection);

    std::optional<int> next();
    void restart() { position_ = 0; }

private:
    PortSelection selection_;
    // Counted wide, so that a range ending at the largest int ends instead of wrapping around.
    std::int64_t position_ = 0;
};
