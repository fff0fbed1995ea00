// Where a numbered result file's rows end: the final order against inserting the rows one by one
// at their clamped positions, for orders small enough to follow by hand and for random ones.
#include "device/results/RowPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

// The rows moved one at a time, as the list control does it.
std::vector<std::size_t> insertedOneByOne(const std::vector<int>& positions)
{
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < positions.size(); ++row) {
        const int asked = positions[row];
        const std::size_t at =
            asked < 0 ? rows.size() : std::min(static_cast<std::size_t>(asked), rows.size());
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    }
    return rows;
}

struct PlacementCase {
    const char* name;
    std::vector<int> positions; // a numbered row's count less one; -1 appends
    std::vector<std::size_t> expected;
};

TEST(FinalRowOrder, SmallOrdersEndWhereInsertingOneByOnePutsThem)
{
    const std::vector<PlacementCase> cases{
        {"nothing", {}, {}},
        {"counted up", {0, 1, 2}, {0, 1, 2}},
        // 3 goes first (nothing before it), 2 after it, 1 before both.
        {"counted down", {2, 1, 0}, {2, 0, 1}},
        {"all numbered 1", {0, 0, 0, 0}, {3, 2, 1, 0}},
        {"a count past the end appends", {1, 0}, {1, 0}},
        // 5 and 5 append, 1 goes first, the last 5 is past the end again.
        {"repeated high counts", {4, 4, 0, 4}, {2, 0, 1, 3}},
        {"a row between two", {0, 2, 1}, {0, 2, 1}},
        {"appended rows among placed ones", {-1, 0, -1}, {1, 0, 2}},
        // 6, 5, ... 1: the first half appends, each later row goes in before its mirror.
        {"six counted down", {5, 4, 3, 2, 1, 0}, {5, 0, 4, 1, 3, 2}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insertedOneByOne(c.positions), c.expected) << "the table itself";
        EXPECT_EQ(finalRowOrder(c.positions), c.expected);
    }
}

TEST(FinalRowOrder, RandomOrdersEndWhereInsertingOneByOnePutsThem)
{
    std::mt19937 random(38);
    for (int round = 0; round < 300; ++round) {
        const std::size_t rows = random() % 200;
        // Few distinct counts make many rows ask for the same place; many reach past the end.
        const int spread = 1 + static_cast<int>(random() % 250);
        std::vector<int> positions(rows);
        for (int& position : positions)
            position = static_cast<int>(random() % static_cast<unsigned>(spread + 1)) - 1;
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(finalRowOrder(positions), insertedOneByOne(positions));
    }
}

} // namespace
