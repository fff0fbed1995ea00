/*
 * Checks the two halves of a vendor lookup: reading a hardware address from text into a 48-bit
 * number, and finding the organisation whose block that address begins with. The table is filled
 * from CSV text, and several lists can be added to the same table. Text that is no address and
 * addresses outside the listed blocks both give an empty vendor.
 */
#include "device/shell/net/VendorTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Put before each list, so the block counts below also show that the header line adds no block.
const std::string kHeader = "Registry,Assignment,Organization Name,Organization Address\n";

TEST(HardwareAddressBits, ReadsTheAddressAsRowsWriteIt)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bits;
    };
    // Twelve hex digits pass bare or in pairs joined by one kind of separator, a colon or a
    // hyphen. Two of the refused rows have the right length all the same: "0:D0:EF:12:34:567" has
    // 17 characters but uneven groups, and "+0D0EF123456" has twelve but starts with a sign that a
    // general number parser would take.
    const Case cases[] = {
        {"00:D0:EF:12:34:56", 0x00D0EF123456}, // Ping and Network Scan
        {"00-D0-EF-12-34-56", 0x00D0EF123456}, // the start view
        {"00d0ef123456", 0x00D0EF123456},
        {"aa:bb:cc:dd:ee:ff", 0xAABBCCDDEEFF},
        {"---", std::nullopt}, // a row without an address
        {"", std::nullopt},
        {"00:D0:EF:12:34", std::nullopt},
        {"00:D0:EF:12:34:56:78", std::nullopt},
        {"00:D0:EF:12:34:5", std::nullopt},
        {"00:D0-EF:12:34:56", std::nullopt},
        {"00.D0.EF.12.34.56", std::nullopt},
        {"00:D0:EF:12:34:5G", std::nullopt},
        {"0:D0:EF:12:34:567", std::nullopt},
        {"00D0EF12345", std::nullopt},
        {"+0D0EF123456", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hardwareAddressBits(c.text), c.bits) << c.text;
}

TEST(VendorTable, TakesEachAssignmentOfTheList)
{
    VendorTable table;
    table.addCsv(kHeader + "MA-L,00D0EF,IGT,9295 PROTOTYPE DRIVE RENO NV US 89511 \n"
                           "MA-L,0050c2,\"IEEE Registration Authority\",\"445 Hoes Lane, Piscataway NJ\"\r\n"
                           "MA-L,002272,\"The \"\"Quoted\"\", Company\",x\r\n"
                           "MA-L,AABBCC,  Spaced Name  ,\n"
                           "MA-L,0001C8,First Holder,\n"
                           "MA-L,0001C8,Second Holder,\n");
    // Six rows make five blocks because 0001C8 stands there twice; the lookup below shows that the
    // first holder is kept.
    EXPECT_EQ(table.blockCount(), 5u);
    const std::pair<const char*, const char*> lookups[] = {
        {"00:D0:EF:00:00:01", "IGT"},
        {"00-d0-ef-ff-ff-ff", "IGT"},
        {"00:50:C2:01:02:03", "IEEE Registration Authority"}, // lowercase in the list
        {"00:22:72:00:00:00", "The \"Quoted\", Company"},
        {"AA:BB:CC:00:00:00", "Spaced Name"},
        {"00:01:C8:00:00:00", "First Holder"}, // the registry lists a few blocks twice
        {"00:D0:EE:00:00:01", ""},
        {"---", ""},
        {"", ""},
        {"00:D0:EF", ""},
    };
    for (const auto& [mac, vendor] : lookups)
        EXPECT_EQ(table.vendorOf(mac), vendor) << mac;
}

TEST(VendorTable, PassesOverWhatIsNoAssignment)
{
    VendorTable table;
    table.addCsv(kHeader + "MA-L,00D0E\n"                  // short record
                           "MA-L,00D0EF\n"                 // no organisation field
                           "MA-L,00D0EF,,addr\n"           // empty organisation
                           "MA-L,00D0EX,Not Hex,\n"
                           "MA-L,00D0EF0A,Eight Digits,\n"
                           "MA-L,00D0E,Five Digits,\n"
                           "garbage without commas\n"
                           "Registry,Assignment,Organization Name,Organization Address\n"
                           ",,,\n");
    EXPECT_EQ(table.blockCount(), 0u);
    // Two of the rows name 00D0EF without an organisation, so this asks whether either left an
    // entry behind.
    EXPECT_EQ(table.vendorOf("00:D0:EF:00:00:00"), "");
}

TEST(VendorTable, TheNarrowestBlockNamesTheVendor)
{
    VendorTable table;
    // The three lists add up in one table. Their prefixes have 6, 7 and 9 hex digits, which is 24,
    // 28 and 36 bits, and the two longer ones lie inside the first.
    table.addCsv(kHeader + "MA-L,70B3D5,IEEE Registration Authority,\n");
    table.addCsv(kHeader + "MA-M,70B3D5A,Middle Block Co,\n");
    table.addCsv(kHeader + "MA-S,70B3D5F2F,TELEPLATFORMS,\"Polbina st., 3/1 Moscow  RU 109388 \"\n");
    EXPECT_EQ(table.vendorOf("70:B3:D5:F2:F0:01"), "TELEPLATFORMS");
    // 70B3D5F2E differs from the nine-digit block in its last digit, and 70B3D5F is not the
    // seven-digit block 70B3D5A, so the search falls back to the six digits 70B3D5.
    EXPECT_EQ(table.vendorOf("70:B3:D5:F2:E0:01"), "IEEE Registration Authority");
    EXPECT_EQ(table.vendorOf("70:B3:D5:A0:00:01"), "Middle Block Co");
    EXPECT_EQ(table.vendorOf("70:B3:D5:AF:FF:FF"), "Middle Block Co");
    EXPECT_EQ(table.vendorOf("70:B3:D6:00:00:00"), "");
}

} // namespace
