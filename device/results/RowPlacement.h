#pragma once

#include <cstddef>
#include <vector>

// Where rows end when a list inserts them one after another, each at the position it asks for:
// the row read i-th asks for positions[i], a position past the rows before it (or -1) meaning the
// end, as the handheld's list control places a row. The answer is the reading index of every row
// in the list's final order, worked out in n log n steps rather than by moving rows for each
// insertion, so any order a file holds its rows in costs the same.
std::vector<std::size_t> finalRowOrder(const std::vector<int>& positions);
