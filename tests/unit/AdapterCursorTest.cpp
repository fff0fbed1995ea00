#include "device/shell/start/AdapterCursor.h"

#include <gtest/gtest.h>

using platform::AdapterInfo;

TEST(AdapterCursor, InterfaceTypeNames)
{
    struct Case {
        unsigned type;
        const char* name;
    };
    const Case cases[] = {
        {1, "Unknown"}, {6, "Ethernet"}, {9, "Token ring"}, {15, "FDDI"},   {23, "PPP"},
        {24, "Loop Back"}, {28, "SLIP"}, {0, "Unknown"},    {71, "Unknown"}, {131, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdapterCursor::InterfaceTypeName(c.type), c.name) << c.type;
}

TEST(AdapterCursor, HardwareAddressText)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, "00-0A-1B-2C-3D-4E"},
        {{0xFF}, "FF"},
        {{0xC0, 0x00, 0x02, 0x01}, "C0-00-02-01"},
        {{1, 2, 3, 4, 5, 6, 7, 0xAB}, "01-02-03-04-05-06-07-AB"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        AdapterInfo adapter;
        adapter.hardwareAddress = c.bytes;
        AdapterCursor adapters([adapter] { return std::optional(std::vector{adapter}); });
        ASSERT_EQ(adapters.ReadAdapterList(), 1);
        EXPECT_EQ(adapters.HardwareAddress(), c.text);
    }
    EXPECT_EQ(AdapterCursor::HexPairs(std::vector<std::uint8_t>{0x00, 0x1B, 0xFE}, ':'), "00:1B:FE");
}

TEST(AdapterCursor, WalksTheListInOrder)
{
    AdapterInfo first;
    first.name = "lo";
    first.ipAddress = "127.0.0.1";
    first.ipMask = "255.0.0.0";
    AdapterInfo second;
    second.name = "eth0";
    second.description = "uplink";
    AdapterCursor adapters([&] { return std::optional(std::vector{first, second}); });

    ASSERT_EQ(adapters.ReadAdapterList(), 1);
    EXPECT_EQ(adapters.AdapterName(), "lo");
    EXPECT_EQ(adapters.FirstIpAddress(), "127.0.0.1");
    EXPECT_EQ(adapters.FirstIpMask(), "255.0.0.0");
    EXPECT_EQ(adapters.AdapterDescription(), "");

    ASSERT_EQ(adapters.NextAdapter(), 1);
    EXPECT_EQ(adapters.AdapterName(), "eth0");
    EXPECT_EQ(adapters.AdapterDescription(), "uplink");
    EXPECT_EQ(adapters.FirstIpAddress(), "not presented");
    EXPECT_EQ(adapters.FirstIpMask(), "not presented");
    EXPECT_EQ(adapters.FirstGateway(), "not presented");
    EXPECT_EQ(adapters.DhcpServer(), "not presented");

    EXPECT_EQ(adapters.NextAdapter(), 0);
    EXPECT_EQ(adapters.NextAdapter(), 0);
    // Past the end the cursor is on no adapter: nothing to show.
    EXPECT_EQ(adapters.AdapterName(), "");
    EXPECT_EQ(adapters.FirstIpAddress(), "");
    EXPECT_EQ(adapters.AdapterTypeName(), "");

    // Reading again starts over.
    ASSERT_EQ(adapters.ReadAdapterList(), 1);
    EXPECT_EQ(adapters.AdapterName(), "lo");
}

TEST(AdapterCursor, AFailedReadLeavesTheCursorOnNothing)
{
    bool readable = true;
    AdapterInfo adapter;
    adapter.name = "eth0";
    AdapterCursor adapters([&]() -> std::optional<std::vector<AdapterInfo>> {
        if (readable)
            return std::vector{adapter};
        return std::nullopt;
    });
    ASSERT_EQ(adapters.ReadAdapterList(), 1);
    readable = false;
    EXPECT_EQ(adapters.ReadAdapterList(), 0);
    EXPECT_EQ(adapters.AdapterName(), "");
    EXPECT_EQ(adapters.HardwareAddress(), "");
    EXPECT_EQ(adapters.NextAdapter(), 0);
}
