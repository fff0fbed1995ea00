#include "setup/Languages.h"

#include "SetupTestFiles.h"
#include "setup/SetupError.h"
#include "setup/uScramble.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<int> identifiers(const TLanguages& languages)
{
    std::vector<int> ids;
    for (std::size_t i = 0; i < languages.Count(); ++i)
        ids.push_back(languages[i].LanguageId);
    return ids;
}

TEST(LanguageTable, RowsThatOtherPartsRelyOn)
{
    ASSERT_EQ(LanguageTable.size(), 41u);
    EXPECT_EQ(LanguageTable[0].Name, "English");
    EXPECT_EQ(LanguageTable[0].Id, 9);
    EXPECT_EQ(LanguageTable[28].Name, "Neutral");
    EXPECT_EQ(LanguageTable[28].Id, NeutralLanguageId);
    EXPECT_EQ(LanguageTable[40].Name, "Ukranian");
    EXPECT_EQ(LanguageTable[40].Id, 34);
}

TEST(LanguageTable, EveryRowConvertsBothWays)
{
    std::set<int> seen;
    for (const LanguageRow& row : LanguageTable) {
        SCOPED_TRACE(std::string(row.Name));
        EXPECT_TRUE(seen.insert(row.Id).second) << "identifier used twice";
        EXPECT_EQ(LanguageNameToId(row.Name), row.Id);
        EXPECT_EQ(LanguageIdToName(row.Id), row.Name);
    }
}

TEST(LanguageConversion, IdentifierToName)
{
    const struct {
        int id;
        const char* name;
    } cases[] = {{9, "English"}, {7, "German"}, {0, "Neutral"}, {34, "Ukranian"}, {99, "99"}, {-1, "-1"}};
    for (const auto& c : cases)
        EXPECT_EQ(LanguageIdToName(c.id), c.name) << c.id;
}

TEST(LanguageConversion, NameToIdentifier)
{
    const struct {
        const char* text;
        int id;
    } cases[] = {{"German", 7}, {"german", 7}, {"ENGLISH", 9}, {"ukranian", 34}, {"Neutral", 0},
                 {"12", 12},    {"99", 99},    {"-3", -3},       {"+5", 5},       {"007", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(LanguageNameToId(c.text), c.id) << c.text;
}

TEST(LanguageConversion, TextThatIsNeitherNameNorNumberFailsWithTheConversionMessage)
{
    for (const char* text : {"Ukrainian", "", "12a", " 12", "$0C", "0x0C", "English ", "+-5", "99999999999"}) {
        try {
            LanguageNameToId(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const SetupError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(Languages, FindLanguageReturnsTheLastItemWithTheIdentifier)
{
    TLanguages languages;
    EXPECT_EQ(languages.FindLanguage(0), nullptr);
    TLanguageItem& first = languages.Add();
    first.LanguageId = 9;
    TLanguageItem& neutral = languages.Add();
    TLanguageItem& second = languages.Add();
    second.LanguageId = 9;

    EXPECT_EQ(languages.Count(), 3u);
    EXPECT_EQ(neutral.LanguageId, 0);
    EXPECT_EQ(languages.FindLanguage(9), &second);
    EXPECT_EQ(languages.FindLanguage(0), &neutral);
    EXPECT_EQ(languages.FindLanguage(7), nullptr);
    EXPECT_EQ(&languages[0], &first); // items keep their place as more are added
    EXPECT_EQ(second.DisplayName(), "English");

    languages.Clear();
    EXPECT_EQ(languages.Count(), 0u);
    EXPECT_EQ(languages.FindLanguage(9), nullptr);
}

class LanguageManager : public ::testing::Test {
protected:
    const TScrambeledMemIniFile& resourceFile(std::string_view plain)
    {
        const std::string name = folder.file("res" + std::to_string(files.size()) + ".dat");
        writeScrambled(name, plain);
        files.push_back(std::make_unique<TScrambeledMemIniFile>(name, BuiltInScrambleKey()));
        return *files.back();
    }

    TempFolder folder;
    std::vector<std::unique_ptr<TScrambeledMemIniFile>> files;
    TLanguageManager manager;
};

TEST_F(LanguageManager, StartsEmptyInNeutral)
{
    EXPECT_EQ(manager.Languages().Count(), 0u);
    EXPECT_EQ(manager.CurrentLanguage(), NeutralLanguageId);
    EXPECT_EQ(manager.ResourceFile(), nullptr);
}

TEST_F(LanguageManager, LoadsTheLanguagesOfTheSectionsInTableOrder)
{
    const struct {
        const char* what;
        const char* sections;
        std::vector<int> ids;
    } cases[] = {
        {"General ignored, lower-case name found", "[General]\n[Neutral]\n[english]\n", {9, 0}},
        {"table order, not file order", "[French]\n[German]\n[English]\n[Spanish]\n", {9, 10, 7, 12}},
        {"a name twice gives one item", "[English]\n[ENGLISH]\n", {9}},
        {"only the table's spelling counts", "[Ukrainian]\n[UKRANIAN]\n", {34}},
        {"no language sections", "[General]\nDef_Lang=English\n", {}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TScrambeledMemIniFile& file = resourceFile(c.sections);
        manager.LoadLanguages(file);
        EXPECT_EQ(identifiers(manager.Languages()), c.ids);
        EXPECT_EQ(manager.ResourceFile(), &file);
    }
}

TEST_F(LanguageManager, SetCurrentLanguageAcceptsOnlyListedLanguages)
{
    manager.LoadLanguages(resourceFile("[General]\n[English]\n[French]\n"));
    manager.SetCurrentLanguage(LanguageNameToId("12"));
    EXPECT_EQ(manager.CurrentLanguage(), 12);
    EXPECT_EQ(LanguageIdToName(manager.CurrentLanguage()), "French");

    for (int missing : {7, 0, 99}) {
        try {
            manager.SetCurrentLanguage(missing);
            ADD_FAILURE() << "accepted " << missing;
        } catch (const SetupError& error) {
            EXPECT_STREQ(error.what(), "Language not in the list!");
        }
        EXPECT_EQ(manager.CurrentLanguage(), 12);
    }
}

TEST_F(LanguageManager, DefaultStartLanguageNeedsANeutralSection)
{
    const TScrambeledMemIniFile& file = resourceFile("[General]\n[English]\n");
    manager.LoadLanguages(file);
    const int start = LanguageNameToId(file.ReadString("General", "Def_Lang", "Neutral"));
    EXPECT_THROW(manager.SetCurrentLanguage(start), SetupError);
}

} // namespace
