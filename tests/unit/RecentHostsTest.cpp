// The recent hosts of a tool: the newest first, ten at most, one entry per host whatever the case
// of its letters, kept as one setting text.
#include "device/shell/window/RecentHosts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Hosts = std::vector<std::string>;

// withFirst trims the used text, drops an entry that equals it apart from letter case, and puts
// the text in front as typed: with B.Example stored, using b.example leaves only b.example. Blank
// text returns the list as it was, so no empty host gets in.
TEST(RecentHostsTest, AUsedHostGoesFirstOnce)
{
    struct Case {
        Hosts before;
        const char* used;
        Hosts after;
    };
    const std::vector<Case> cases = {
        {{}, "192.0.2.1", {"192.0.2.1"}},
        {{"a.example", "b.example"}, "b.example", {"b.example", "a.example"}},
        {{"a.example", "B.Example"}, "b.example", {"b.example", "a.example"}},
        {{"a.example"}, "  c.example ", {"c.example", "a.example"}},
        {{"a.example"}, "   ", {"a.example"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentHosts::withFirst(c.before, c.used), c.after) << c.used;
}

TEST(RecentHostsTest, TheEleventhHostPushesTheOldestOut)
{
    Hosts hosts;
    for (int i = 1; i <= 11; ++i)
        hosts = RecentHosts::withFirst(hosts, "host" + std::to_string(i));
    // Eleven uses against a limit of ten leave host11 down to host2, so only host1 is gone. The
    // size is asserted first because front and back on an empty list are undefined.
    ASSERT_EQ(hosts.size(), RecentHosts::kMost);
    EXPECT_EQ(hosts.front(), "host11");
    EXPECT_EQ(hosts.back(), "host2");
}

TEST(RecentHostsTest, AForgottenHostIsGoneAndTheListSurvivesItsText)
{
    const Hosts hosts = {"a.example", "198.51.100.2", "b.example"};
    EXPECT_EQ(RecentHosts::without(hosts, "198.51.100.2"), (Hosts{"a.example", "b.example"}));
    EXPECT_EQ(RecentHosts::split(RecentHosts::join(hosts)), hosts);
    EXPECT_EQ(RecentHosts::split(""), Hosts{});
    // Empty and blank-only lines give no entry.
    EXPECT_EQ(RecentHosts::split("a\n\n  \nb\n"), (Hosts{"a", "b"}));
}

} // namespace
