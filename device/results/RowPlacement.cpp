#include "device/results/RowPlacement.h"

#include <bit>

namespace {

// The free places of the final list, counted by a Fenwick tree so that the k-th free one is
// found, and taken, in log n steps.
class FreePlaces {
public:
    explicit FreePlaces(std::size_t count) : tree_(count + 1, 0)
    {
        // Every place starts free: each node counts the places it covers.
        for (std::size_t node = 1; node <= count; ++node)
            tree_[node] = node & (~node + 1);
    }

    // Takes the free place with `before` free places before it and says which it is.
    std::size_t take(std::size_t before)
    {
        std::size_t node = 0;
        std::size_t left = before;
        for (std::size_t step = std::bit_floor(tree_.size() - 1); step > 0; step >>= 1) {
            if (node + step < tree_.size() && tree_[node + step] <= left) {
                node += step;
                left -= tree_[node];
            }
        }
        const std::size_t place = node; // 0-based: node + 1 in the tree's own counting
        for (std::size_t at = place + 1; at < tree_.size(); at += at & (~at + 1))
            --tree_[at];
        return place;
    }

private:
    std::vector<std::size_t> tree_;
};

} // namespace

std::vector<std::size_t> finalRowOrder(const std::vector<int>& positions)
{
    const std::size_t count = positions.size();
    std::vector<std::size_t> order(count);
    if (count == 0)
        return order;
    // The row inserted last keeps the place it was given; each row before it had, among the
    // places the later rows leave it, as many before it as its own position said. So going
    // backwards, every row takes the free place with that many free ones before it.
    FreePlaces free(count);
    for (std::size_t row = count; row-- > 0;) {
        const int asked = positions[row];
        const std::size_t before =
            asked < 0 || static_cast<std::size_t>(asked) > row ? row : static_cast<std::size_t>(asked);
        order[free.take(before)] = row;
    }
    return order;
}
