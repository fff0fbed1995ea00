#include "device/shell/start/AdapterCursor.h"
#include "device/shell/start/StartViewText.h"

#include <gtest/gtest.h>

using platform::AdapterInfo;
using Lines = std::vector<std::string>;

namespace {

AdapterInfo ethernet()
{
    AdapterInfo adapter;
    adapter.name = "eth0";
    adapter.type = 6;
    adapter.hardwareAddress = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    adapter.ipAddress = "192.0.2.23";
    adapter.ipMask = "255.255.255.0";
    adapter.gateway = "192.0.2.1";
    adapter.dhcpServer = "192.0.2.250";
    return adapter;
}

AdapterInfo loopback()
{
    AdapterInfo adapter;
    adapter.name = "lo";
    adapter.type = 24;
    adapter.hardwareAddress = {0, 0, 0, 0, 0, 0};
    adapter.ipAddress = "127.0.0.1";
    adapter.ipMask = "255.0.0.0";
    return adapter;
}

Lines linesFor(std::optional<std::vector<AdapterInfo>> adapters)
{
    AdapterCursor cursor([adapters] { return adapters; });
    return startViewLines(cursor);
}

} // namespace

TEST(StartViewLines, OneAdapterWithoutDescriptionTakesSevenLines)
{
    EXPECT_EQ(linesFor(std::vector{ethernet()}), (Lines{
                                                     "local NIC information:",
                                                     "eth0",
                                                     "Ethernet",
                                                     "IP addresses:",
                                                     "192.0.2.23",
                                                     "00-0A-1B-2C-3D-4E MAC",
                                                     "192.0.2.1 Gateway",
                                                     "192.0.2.250 DHCP",
                                                 }));
}

TEST(StartViewLines, ADescriptionTakesTheSecondLine)
{
    AdapterInfo adapter = ethernet();
    adapter.description = "uplink to the lab";
    const Lines lines = linesFor(std::vector{adapter});
    ASSERT_EQ(lines.size(), 1u + 8u);
    EXPECT_EQ(lines[1], "eth0");
    EXPECT_EQ(lines[2], "uplink to the lab");
    EXPECT_EQ(lines[3], "Ethernet");
}

TEST(StartViewLines, AdaptersFollowEachOtherWithoutABlankLine)
{
    AdapterInfo second = ethernet();
    second.description = "uplink";
    EXPECT_EQ(linesFor(std::vector{loopback(), second}), (Lines{
                                                             "local NIC information:",
                                                             "lo",
                                                             "Loop Back",
                                                             "IP addresses:",
                                                             "127.0.0.1",
                                                             "00-00-00-00-00-00 MAC",
                                                             "not presented Gateway",
                                                             "not presented DHCP",
                                                             "eth0",
                                                             "uplink",
                                                             "Ethernet",
                                                             "IP addresses:",
                                                             "192.0.2.23",
                                                             "00-0A-1B-2C-3D-4E MAC",
                                                             "192.0.2.1 Gateway",
                                                             "192.0.2.250 DHCP",
                                                         }));
}

TEST(StartViewLines, EveryAdapterIsListed)
{
    // The handheld's buffer held ten adapter records; here the list has no such limit.
    std::vector<AdapterInfo> adapters(25, ethernet());
    EXPECT_EQ(linesFor(adapters).size(), 1u + 25u * 7u);
}

TEST(StartViewLines, MissingFieldsAndOddValues)
{
    AdapterInfo bare;
    bare.name = "ppp0";
    bare.type = 71;
    EXPECT_EQ(linesFor(std::vector{bare}), (Lines{
                                               "local NIC information:",
                                               "ppp0",
                                               "Unknown",
                                               "IP addresses:",
                                               "not presented",
                                               " MAC",
                                               "not presented Gateway",
                                               "not presented DHCP",
                                           }));
}

TEST(StartViewLines, OnlyTheHeadingWhenTheListCannotBeRead)
{
    EXPECT_EQ(linesFor(std::nullopt), Lines{"local NIC information:"});
    EXPECT_EQ(linesFor(std::vector<AdapterInfo>{}), Lines{"local NIC information:"});
}

TEST(StartViewLines, TheListIsReadAfreshEachTime)
{
    int reads = 0;
    AdapterCursor adapters([&reads]() -> std::optional<std::vector<AdapterInfo>> {
        ++reads;
        if (reads == 1)
            return std::vector{loopback()};
        return std::nullopt;
    });
    EXPECT_EQ(startViewLines(adapters).size(), 8u);
    EXPECT_EQ(startViewLines(adapters).size(), 1u);
    EXPECT_EQ(reads, 2);
}
