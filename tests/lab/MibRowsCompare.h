#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Two walks of the same agent, row for row: the names, and the values where they do not move
// between the two walks (sysUpTime went on counting in between).
inline void expectSameMibRows(const std::vector<std::pair<std::string, std::string>>& shown,
                              const std::vector<std::pair<std::string, std::string>>& expected)
{
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].first, expected[i].first) << "row " << i;
        if (shown[i].first == "system.sysUpTime.0")
            EXPECT_NEAR(std::stod(shown[i].second), std::stod(expected[i].second), 1000.0);
        else
            EXPECT_EQ(shown[i].second, expected[i].second) << shown[i].first;
    }
}
