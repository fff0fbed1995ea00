/*
 * Writes small vendor lists in CSV form to a temporary folder and checks which vendor an address
 * is given. Tables are looked up by the path of the main list, which also brings in mam.csv and
 * oui36.csv from the same folder. As a table stays for the life of the process, tests must use
 * separate folders.
 */
#include "device/shell/net/HardwareVendors.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kHeader = "Registry,Assignment,Organization Name,Organization Address\n";

// Each test reads files of its own folder: a file once read stays read for the whole process.
class HardwareVendorsTest : public ::testing::Test {
protected:
    // The environment outlives the test, so the variable is removed here even when a check fails.
    ~HardwareVendorsTest() override { ::unsetenv("SONDEL_OUI_FILE"); }

    TempFolder folder;
};

TEST_F(HardwareVendorsTest, ReadsTheListAndTheNarrowerListsBesideIt)
{
    writeBytes(folder.file("oui.csv"), kHeader + "MA-L,70B3D5,IEEE Registration Authority,\nMA-L,00D0EF,IGT,\n");
    writeBytes(folder.file("mam.csv"), kHeader + "MA-M,70B3D5A,Middle Block Co,\n");
    writeBytes(folder.file("oui36.csv"), kHeader + "MA-S,70B3D5F2F,TELEPLATFORMS,\n");
    const auto table = HardwareVendors::tableOf(folder.file("oui.csv")).get();
    EXPECT_EQ(table->blockCount(), 4u);
    EXPECT_EQ(table->vendorOf("00:D0:EF:01:02:03"), "IGT");
    // The longest matching prefix wins: 70B3D5A is more specific than 70B3D5, and the next address
    // matches nine digits, 70B3D5F2F.
    EXPECT_EQ(table->vendorOf("70:B3:D5:A1:02:03"), "Middle Block Co");
    EXPECT_EQ(table->vendorOf("70:B3:D5:F2:F2:03"), "TELEPLATFORMS");

    writeBytes(folder.file("oui.csv"), kHeader + "MA-L,00D0EF,Changed,\n");
    // Compares pointers, so a second table with equal content would fail too.
    EXPECT_EQ(HardwareVendors::tableOf(folder.file("oui.csv")).get(), table) << "read once";
}

TEST_F(HardwareVendorsTest, AMissingListNamesNoVendor)
{
    writeBytes(folder.file("mam.csv"), kHeader + "MA-M,70B3D5A,Middle Block Co,\n");
    EXPECT_EQ(HardwareVendors::tableOf(folder.file("oui.csv")).get()->blockCount(), 1u) << "its siblings still count";
    EXPECT_EQ(HardwareVendors::tableOf(folder.file("missing/oui.csv")).get()->blockCount(), 0u);
    EXPECT_EQ(HardwareVendors::tableOf(folder.path().string()).get()->blockCount(), 0u) << "a folder";
}

TEST_F(HardwareVendorsTest, TheSettingChoosesTheList)
{
    ::unsetenv("SONDEL_OUI_FILE");
    EXPECT_EQ(HardwareVendors::ouiFileSetting(), "/usr/share/ieee-data/oui.csv");
    ::setenv("SONDEL_OUI_FILE", "", 1);
    // An empty variable counts as unset.
    EXPECT_EQ(HardwareVendors::ouiFileSetting(), "/usr/share/ieee-data/oui.csv");

    writeBytes(folder.file("fixture.csv"), kHeader + "MA-L,00D0EF,IGT,\n");
    ::setenv("SONDEL_OUI_FILE", folder.file("fixture.csv").c_str(), 1);
    EXPECT_EQ(HardwareVendors::ouiFileSetting(), folder.file("fixture.csv"));
    HardwareVendors::prepare();
    // Waits for the read to finish, so that the lookups below do not depend on timing.
    HardwareVendors::tableOf(folder.file("fixture.csv")).wait();
    EXPECT_EQ(HardwareVendors::vendorIfRead("00:D0:EF:01:02:03"), "IGT");
    EXPECT_EQ(HardwareVendors::vendorIfRead("00:D0:EE:01:02:03"), "");
    EXPECT_EQ(HardwareVendors::vendorIfRead("---"), "");
}

} // namespace
