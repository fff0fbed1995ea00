#pragma once

#include "tests/support/LabTopology.h"

#include <gtest/gtest.h>

#include <string>

// First statement of every lab test (or of its fixture's SetUp): skips when the run has no lab,
// and fails, before anything is sent, when the process is not inside the lab's client namespace.
// Probing from anywhere else would reach the machine's real network.
#define SONDEL_REQUIRE_LAB()                                                                       \
    do {                                                                                           \
        if (const std::string sondelLabMissing = ::lab::labUnavailableReason();                    \
            !sondelLabMissing.empty())                                                             \
            GTEST_SKIP() << "lab unavailable: " << sondelLabMissing;                               \
        if (std::string sondelLabWhy; !::lab::insideLabClient(&sondelLabWhy))                      \
            FAIL() << "refusing to probe outside the lab: " << sondelLabWhy                        \
                   << " (run through tests/lab/lab.sh run -- ...)";                                \
    } while (false)
