// The agreement text's file name comes from the resource file ("2.EULA"); a name that is not a
// file of the setup folder fails as a missing agreement does, and nothing is read or copied
// outside the folder.

#include "setup/AgreementFile.h"

#include "setup/SetupError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(SetupAgreementName, NamesOutsideTheSetupFolderFailWithTheFileError)
{
    const struct {
        const char* rule;
        std::string eulaValue;
    } cases[] = {
        {"a parent folder", "../EULA"},
        {"deeper up", "../../../tmp/EULA"},
        {"an absolute path", "/tmp/EULA"},
        {"a folder below", "texts/EULA"},
        {"the other separator", "..\\EULA"},
        {"two dots anywhere", "EULA..v2"},
        {"a NUL cutting the name short", std::string("EULA\0x", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TempFolder folder;
        const fs::path setup = folder.path() / "setup";
        fs::create_directories(setup / "texts");
        writeBytes((setup / "EULA_Neutral.txt").string(), "neutral terms");
        // What a name reaching out would find there.
        writeBytes((folder.path() / "EULA_English.txt").string(), "someone else's file");

        const std::string fileName = joinSetupPath(setup.string(), c.eulaValue + "_English.txt");
        try {
            AgreementFileName(setup.string(), c.eulaValue, "English");
            ADD_FAILURE() << "no error";
        } catch (const SetupError& error) {
            EXPECT_EQ(std::string(error.what()), FileOpenError(fileName, ENOENT).what());
            // (A message ends at a NUL, as the message box shows it.)
            const std::string expected = "Cannot open file \"" + fileName + "\". No such file or directory";
            EXPECT_EQ(std::string(error.what()), std::string(expected.c_str()));
        }
        EXPECT_FALSE(fs::exists(setup / "texts" / "EULA_English.txt")) << "no neutral copy made";
        EXPECT_FALSE(fs::exists(setup / "EULA_English.txt"));
        EXPECT_EQ(readBytes((folder.path() / "EULA_English.txt").string()), "someone else's file");
    }
}

TEST(SetupAgreementName, ANameOfTheFolderGetsItsNeutralCopy)
{
    TempFolder folder;
    writeBytes(folder.file("EULA_Neutral.txt"), "neutral terms");
    for (const char* value : {"EULA", "Lizenz vertrag", ".EULA", ""}) {
        SCOPED_TRACE(value);
        const std::string fileName = AgreementFileName(folder.path().string(), value, "German");
        EXPECT_EQ(fileName, folder.file(std::string(value) + "_German.txt"));
        EXPECT_EQ(readBytes(fileName), "neutral terms");
    }
}

} // namespace
