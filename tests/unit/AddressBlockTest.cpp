// The address block of the sweeps and the progress of their bar.
#include "device/shell/net/AddressBlock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The limit turns a sweep that never ends into a failed comparison instead of a hang: the loop
// breaks once more than `limit` addresses are held, 1001 with the default.
std::vector<std::string> sweepAll(const std::array<int, 4>& first, const std::array<int, 4>& last, std::size_t limit = 1000)
{
    OctetSweep sweep(first, last);
    std::vector<std::string> addresses;
    while (auto octets = sweep.next()) {
        addresses.push_back(dottedOctets(*octets));
        if (addresses.size() > limit)
            break;
    }
    return addresses;
}

} // namespace

TEST(OctetSweep, SweepsTheProductOfFourRanges)
{
    EXPECT_EQ(sweepAll({192, 168, 1, 1}, {192, 168, 1, 1}), (std::vector<std::string>{"192.168.1.1"}));
    EXPECT_EQ(sweepAll({192, 168, 1, 1}, {192, 168, 1, 3}),
              (std::vector<std::string>{"192.168.1.1", "192.168.1.2", "192.168.1.3"}));
    // Not the span between two addresses: each octet runs over its own range.
    EXPECT_EQ(sweepAll({127, 0, 1, 1}, {127, 0, 2, 2}),
              (std::vector<std::string>{"127.0.1.1", "127.0.1.2", "127.0.2.1", "127.0.2.2"}));
    // The last octet runs fastest: 1 * 2 * 1 * 2 values give four addresses, and octet two moves
    // on only after 4 and 5 have both been seen in octet four.
    EXPECT_EQ(sweepAll({127, 2, 3, 4}, {127, 3, 3, 5}),
              (std::vector<std::string>{"127.2.3.4", "127.2.3.5", "127.3.3.4", "127.3.3.5"}));
    EXPECT_EQ(sweepAll({127, 0, 0, 0}, {127, 0, 0, 255}).size(), 256u);
}

TEST(OctetSweep, AnyEmptyRangeEmptiesTheBlock)
{
    EXPECT_TRUE(sweepAll({127, 0, 1, 250}, {127, 0, 2, 5}).empty());
    EXPECT_TRUE(sweepAll({192, 168, 2, 1}, {192, 168, 1, 9}).empty());
    EXPECT_TRUE(sweepAll({127, 2, 0, 0}, {127, 1, 0, 0}).empty());
    EXPECT_TRUE(sweepAll({128, 0, 0, 1}, {127, 0, 0, 1}).empty());
}

TEST(OctetSweep, OctetsAreNotRangeChecked)
{
    // 256 is neither clipped nor carried into the third octet.
    EXPECT_EQ(sweepAll({127, 0, 0, 254}, {127, 0, 0, 256}),
              (std::vector<std::string>{"127.0.0.254", "127.0.0.255", "127.0.0.256"}));
    EXPECT_EQ(sweepAll({-1, 0, 0, 0}, {-1, 0, 0, 0}), (std::vector<std::string>{"-1.0.0.0"}));
    // The last value of int ends its loop instead of wrapping around.
    EXPECT_EQ(sweepAll({127, 1, 1, INT_MAX}, {127, 1, 1, INT_MAX}).size(), 1u);
}

TEST(Progress, StepsByTenAndStartsOverPastTheMaximum)
{
    // The step after 100 gives 0, not 10, so a round takes eleven steps; twelve probes show the
    // restart and the first step after it.
    int position = 0;
    std::vector<int> seen;
    for (int probe = 0; probe < 12; ++probe)
        seen.push_back(position = progressAfterStep(position));
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 10}));
}

TEST(AddressBlock, ABlockOfMoreThan1024AddressesIsAskedAbout)
{
    const struct {
        std::array<int, 4> first, last;
        std::uint64_t count;
        bool asked;
    } cases[] = {
        {{192, 0, 2, 1}, {192, 0, 2, 1}, 1, false},
        {{192, 0, 0, 0}, {192, 0, 3, 255}, 1024, false},
        {{192, 0, 2, 1}, {192, 0, 6, 205}, 1025, true},
        {{10, 0, 0, 1}, {192, 168, 1, 1}, 61854, true},   // the far end left at its default
        {{1, 0, 0, 0}, {192, 168, 1, 1}, 129792, true},   // "1und1.de" read as an address
        {{192, 0, 2, 9}, {192, 0, 2, 1}, 0, false},       // empty
        {{0, 0, 0, 0}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, UINT64_MAX, true}, // past 64 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dottedOctets(c.first) + " - " + dottedOctets(c.last));
        EXPECT_EQ(blockAddressCount(c.first, c.last), c.count);
        const auto question = wideBlockQuestion(c.first, c.last);
        EXPECT_EQ(question.has_value(), c.asked);
        if (question) {
            // The leading blank keeps the count from matching the tail of a longer number, as
            // "1025 addresses" would within "11025 addresses".
            EXPECT_NE(question->find(" " + std::to_string(c.count) + " addresses"), std::string::npos) << *question;
            EXPECT_NE(question->find(dottedOctets(c.first)), std::string::npos) << *question;
            EXPECT_NE(question->find(dottedOctets(c.last)), std::string::npos) << *question;
        }
    }
}
