// The sample distribution: its readable source goes through the scramble tool and comes back
// key for key, and it holds what the wizard reads.

#include "setup/Languages.h"
#include "setup/MemIniFile.h"
#include "setup/uScramble.h"
#include "tools/ceappmgr/AppManagerIni.h"

#include "SetupTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#if !defined(SONDEL_SCRAMBLE_TOOL) || !defined(SONDEL_DISTRIBUTION_SOURCE_DIR) || !defined(SONDEL_DISTRIBUTION_BUILD_DIR)
#error "the build names the scramble tool and the sample distribution's folders"
#endif

namespace {

const std::string kSourceDir = SONDEL_DISTRIBUTION_SOURCE_DIR;
const std::string kBuildDir = SONDEL_DISTRIBUTION_BUILD_DIR;

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Runs the scramble tool; its exit status (0 for success), its error output in `errors`.
int runScramble(const std::string& arguments, const TempFolder& folder, std::string* errors = nullptr)
{
    const std::string errorFile = folder.file("scramble.err");
    const int status = std::system((quoted(SONDEL_SCRAMBLE_TOOL) + " " + arguments + " 2>" + quoted(errorFile)).c_str());
    if (errors != nullptr)
        *errors = readBytes(errorFile);
    return status;
}

const TMemIniFile& readableSource()
{
    static const TMemIniFile source = TMemIniFile::LoadFromFile(kSourceDir + "/Resources.ini");
    return source;
}

// Every key of every section reads back from `scrambled` as it stands in the readable source.
void expectEveryKeyBack(const TScrambeledMemIniFile& scrambled)
{
    std::vector<std::string> sections;
    scrambled.ReadSections(sections);
    ASSERT_EQ(sections, readableSource().SectionNames());
    std::size_t keys = 0;
    for (const std::string& section : sections) {
        for (const std::string& key : readableSource().KeyNames(section)) {
            EXPECT_EQ(scrambled.ReadString(section, key, "<missing>"), readableSource().ReadString(section, key, ""))
                << section << " / " << key;
            ++keys;
        }
    }
    EXPECT_GE(keys, 8 + 3 * LanguageTextKeys.size()); // General and three languages at least
}

TEST(SetupDistribution, SourceRoundTripsThroughTheScrambleTool)
{
    TempFolder folder;
    const std::string source = kSourceDir + "/Resources.ini";
    ASSERT_EQ(runScramble(quoted(source) + " " + quoted(folder.file("Resources.dat")), folder), 0);
    EXPECT_NE(readBytes(folder.file("Resources.dat")), readBytes(source));

    // The tool and the reader both follow SONDEL_SCRAMBLE_KEY, whatever it is in this run.
    expectEveryKeyBack(TScrambeledMemIniFile(folder.file("Resources.dat")));

    ASSERT_EQ(runScramble("--decode " + quoted(folder.file("Resources.dat")) + " " + quoted(folder.file("back.ini")),
                          folder),
              0);
    EXPECT_EQ(readBytes(folder.file("back.ini")), readBytes(source));
}

TEST(SetupDistribution, BuiltResourceFileIsScrambledWithTheBuiltInKey)
{
    const std::string built = kBuildDir + "/Resources.dat";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    expectEveryKeyBack(TScrambeledMemIniFile(built, BuiltInScrambleKey()));
}

TEST(SetupDistribution, UnreadableInputIsReportedAndNoOutputWritten)
{
    TempFolder folder;
    const struct {
        const char* what;
        std::string input;
        const char* mode;
    } cases[] = {
        {"missing file", folder.file("missing.ini"), ""},
        {"a folder", folder.file(""), ""},
        {"missing file, decoding", folder.file("missing.dat"), "--decode "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errors;
        EXPECT_NE(runScramble(c.mode + quoted(c.input) + " " + quoted(folder.file("out")), folder, &errors), 0);
        EXPECT_NE(errors.find(c.input), std::string::npos) << errors;
        EXPECT_FALSE(std::filesystem::exists(folder.file("out")));
    }
    std::string usage;
    EXPECT_NE(runScramble("only-one-argument", folder, &usage), 0);
    EXPECT_NE(usage.find("Usage: scramble"), std::string::npos);
}

TEST(SetupDistribution, GeneralSectionHoldsEverySetting)
{
    const TMemIniFile& source = readableSource();
    for (const char* key : {"AppName", "CompanyName", "Def_Lang", "Style", "Use1", "Use2", "Use3", "SetupImage"})
        EXPECT_TRUE(source.Find("General", key).has_value()) << key;
    EXPECT_FALSE(source.ReadString("General", "AppName", "").empty());
    EXPECT_FALSE(source.ReadString("General", "CompanyName", "").empty());
    for (const char* page : {"Use1", "Use2", "Use3"})
        EXPECT_TRUE(source.ReadBool("General", page, false)) << page;
}

TEST(SetupDistribution, LanguagesHaveEveryTextAndTheirAgreement)
{
    const TScrambeledMemIniFile resources(kBuildDir + "/Resources.dat", BuiltInScrambleKey());
    TLanguageManager languages;
    languages.LoadLanguages(resources);
    ASSERT_EQ(languages.Languages().Count(), 3u);
    EXPECT_EQ(languages.Languages()[0].DisplayName(), "English");
    EXPECT_EQ(languages.Languages()[1].DisplayName(), "German");
    EXPECT_EQ(languages.Languages()[2].DisplayName(), "Neutral");
    languages.SetCurrentLanguage(LanguageNameToId(resources.ReadString("General", "Def_Lang", "Neutral")));

    for (std::size_t i = 0; i < languages.Languages().Count(); ++i) {
        const std::string section = languages.Languages()[i].DisplayName();
        for (const LanguageTextKey& text : LanguageTextKeys)
            EXPECT_TRUE(readableSource().Find(section, text.Key).has_value()) << section << " / " << text.Key;
        const std::string agreement = resources.ReadString(section, "2.EULA", "") + "_" + section + ".txt";
        EXPECT_TRUE(std::filesystem::exists(kSourceDir + "/" + agreement)) << agreement;
        EXPECT_TRUE(std::filesystem::exists(kBuildDir + "/" + agreement)) << agreement;
    }
    EXPECT_TRUE(readBytes(kBuildDir + "/EULA_English.txt").starts_with("{\\rtf1"));
    EXPECT_TRUE(readBytes(kBuildDir + "/EULA_German.txt").starts_with("{\\rtf1"));
    EXPECT_FALSE(readBytes(kBuildDir + "/EULA_Neutral.txt").starts_with("{\\rtf"));
}

TEST(SetupDistribution, PointerFileNamesTheBuiltResourceFile)
{
    const TMemIniFile pointer = TMemIniFile::LoadFromFile(kBuildDir + "/CV.INI");
    const std::string resourceFile = pointer.ReadString("Setup Info", "Res_file", "");
    ASSERT_FALSE(resourceFile.empty());
    EXPECT_TRUE(std::filesystem::exists(kBuildDir + "/" + resourceFile));
    EXPECT_FALSE(pointer.ReadString("Setup Info", "ini_file", "").empty());
}

TEST(SetupDistribution, ApplicationManagerFileListsTheCabinetBesideIt)
{
    const std::string iniFile = TMemIniFile::LoadFromFile(kSourceDir + "/CV.INI").ReadString("Setup Info", "ini_file", "");
    ASSERT_EQ(iniFile, "Sondel.ini");
    for (const std::string& folder : {kSourceDir, kBuildDir}) {
        SCOPED_TRACE(folder);
        const AppManagerComponent component = ReadAppManagerIni(folder + "/" + iniFile);
        EXPECT_EQ(component.name, "Sondel");
        EXPECT_EQ(component.description, readableSource().ReadString("General", "AppName", ""));
        EXPECT_EQ(component.cabinets, std::vector<std::filesystem::path>{std::filesystem::path(folder) / "Sondel.cab"});
    }
}

} // namespace
