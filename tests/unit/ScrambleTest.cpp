#include "setup/uScramble.h"

#include "SetupTestFiles.h"
#include "setup/SetupError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string allByteValues(std::size_t length)
{
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

std::string readUnscrambled(const std::string& fileName, const std::string& key = BuiltInScrambleKey())
{
    TEncodedStream stream(fileName, StreamMode::OpenRead, key);
    std::string plain(stream.Size(), '\0');
    plain.resize(stream.Read(plain.data(), plain.size()));
    return plain;
}

// --- the key ---------------------------------------------------------------------------------

TEST(ScrambleKey, BuiltInKeyIsUsedUnlessTheSettingNamesAValidOne)
{
    const std::string vendorKey(ScrambleKeyLength, 'v');
    EXPECT_EQ(ScrambleKeyFrom(nullptr), BuiltInScrambleKey());
    EXPECT_EQ(ScrambleKeyFrom(""), BuiltInScrambleKey());
    EXPECT_EQ(ScrambleKeyFrom(vendorKey.c_str()), vendorKey);
    EXPECT_EQ(BuiltInScrambleKey().size(), ScrambleKeyLength);
}

TEST(ScrambleKey, MalformedSettingIsRefusedWithTheVariableNamed)
{
    const std::string tooShort(ScrambleKeyLength - 1, 'v');
    const std::string tooLong(ScrambleKeyLength + 1, 'v');
    std::string withTab(ScrambleKeyLength, 'v');
    withTab[100] = '\t';
    for (const std::string& value : {tooShort, tooLong, withTab}) {
        try {
            ScrambleKeyFrom(value.c_str());
            ADD_FAILURE() << "accepted a key of " << value.size() << " characters";
        } catch (const SetupError& error) {
            EXPECT_NE(std::string(error.what()).find(ScrambleKeyVariable), std::string::npos);
        }
    }
}

// --- TEncodedStream --------------------------------------------------------------------------

TEST(EncodedStream, WriteThenOneReadRestoresTheBytes)
{
    TempFolder folder;
    const std::string cases[] = {
        "",
        "x",
        "[General]\r\nAppName=Sondel\r\n",
        allByteValues(240),
        allByteValues(241),
        allByteValues(242),
        allByteValues(1000),
    };
    for (const std::string& plain : cases) {
        SCOPED_TRACE(plain.size());
        writeScrambled(folder.file("res.dat"), plain);
        EXPECT_EQ(readBytes(folder.file("res.dat")).size(), plain.size()); // no header, no checksum
        if (!plain.empty()) {
            EXPECT_NE(readBytes(folder.file("res.dat")), plain);
        }
        EXPECT_EQ(readUnscrambled(folder.file("res.dat")), plain);
    }
}

TEST(EncodedStream, KeyRepeatsAfter241CharactersAndItsLastCharacterIsNeverUsed)
{
    TempFolder folder;
    // Zero bytes scramble to the key itself; the unused last character is the only '~'.
    std::string key(ScrambleKeyLength, 'a');
    for (std::size_t i = 0; i + 1 < key.size(); ++i)
        key[i] = static_cast<char>('!' + i % 90);
    key.back() = '~';
    writeScrambled(folder.file("zeros.dat"), std::string(3 * 241 + 5, '\0'), key);
    const std::string stored = readBytes(folder.file("zeros.dat"));

    for (std::size_t j = 0; j < stored.size(); ++j)
        ASSERT_EQ(stored[j], key[j % 241]) << "byte " << j;
    EXPECT_EQ(stored[241], stored[0]);
    EXPECT_EQ(stored.find('~'), std::string::npos);
}

TEST(EncodedStream, SumsWrapAroundModulo256)
{
    TempFolder folder;
    const struct {
        unsigned char plain;
        char keyCharacter;
        unsigned char stored;
    } cases[] = {
        {0xF0, 0x20, 0x10},
        {0xFF, '!', 0x20},
        {0xE0, 0x20, 0x00},
        {0x00, '~', 0x7E},
        {'A', 'A', 0x82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plain));
        const std::string key(ScrambleKeyLength, c.keyCharacter);
        writeScrambled(folder.file("one.dat"), std::string(1, static_cast<char>(c.plain)), key);
        EXPECT_EQ(readBytes(folder.file("one.dat")), std::string(1, static_cast<char>(c.stored)));
        EXPECT_EQ(readUnscrambled(folder.file("one.dat"), key), std::string(1, static_cast<char>(c.plain)));
    }
}

TEST(EncodedStream, EveryReadStartsTheKeyAfresh)
{
    TempFolder folder;
    writeScrambled(folder.file("res.dat"), "ABCDEF");
    TEncodedStream stream(folder.file("res.dat"), StreamMode::OpenRead, BuiltInScrambleKey());
    char first[3];
    char second[3];
    ASSERT_EQ(stream.Read(first, 3), 3u);
    ASSERT_EQ(stream.Read(second, 3), 3u);
    EXPECT_EQ(std::string(first, 3), "ABC");
    // Bytes 3 to 5 were scrambled with key characters 3 to 5 but are undone with 0 to 2.
    const std::string& key = BuiltInScrambleKey();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<char>('D' + i + key[3 + i] - key[i]), second[i]);
}

TEST(EncodedStream, ReadStopsAtTheEndOfTheFile)
{
    TempFolder folder;
    writeScrambled(folder.file("res.dat"), "abc");
    TEncodedStream stream(folder.file("res.dat"), StreamMode::OpenRead, BuiltInScrambleKey());
    char buffer[10];
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(EncodedStream, FileThatCannotBeOpenedIsNamedInTheError)
{
    TempFolder folder;
    const std::string missing = folder.file("missing.dat");
    try {
        TEncodedStream stream(missing, StreamMode::OpenRead, BuiltInScrambleKey());
        ADD_FAILURE() << "opened a missing file";
    } catch (const SetupError& error) {
        EXPECT_NE(std::string(error.what()).find("\"" + missing + "\""), std::string::npos) << error.what();
    }
    EXPECT_THROW(TEncodedStream(folder.file("no/such/folder.dat"), StreamMode::Create, BuiltInScrambleKey()),
                 SetupError);
}

// --- TScrambeledMemIniFile -------------------------------------------------------------------

class ScrambledIni : public ::testing::Test {
protected:
    TScrambeledMemIniFile load(std::string_view plain)
    {
        writeScrambled(folder.file("res.dat"), plain);
        return TScrambeledMemIniFile(folder.file("res.dat"), BuiltInScrambleKey());
    }

    TempFolder folder;
};

TEST_F(ScrambledIni, AnswersLookupsFromTheScrambledText)
{
    const TScrambeledMemIniFile ini =
        load("[General]\r\nAppName=Sondel\r\nStyle=$0101\r\nUse1=1\r\n[English]\r\n4.BackBtn=< Back\r\n[general]\r\nUse2=0x10\r\n");
    std::vector<std::string> sections{"left over"};
    ini.ReadSections(sections);
    EXPECT_EQ(sections, (std::vector<std::string>{"General", "English", "general"}));
    // The later "general" answers for the section name.
    EXPECT_EQ(ini.ReadString("General", "AppName", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("GENERAL", "Use2", 0), 16);
    EXPECT_EQ(ini.ReadString("english", "4.backbtn", "Back"), "< Back");
    EXPECT_EQ(ini.ReadString("English", "4.NextBtn", "Next"), "Next");
    EXPECT_FALSE(ini.ReadBool("General", "Use1", false));
}

TEST_F(ScrambledIni, EmptyFileHasNoSections)
{
    const TScrambeledMemIniFile ini = load("");
    std::vector<std::string> sections{"left over"};
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.empty());
    EXPECT_EQ(ini.ReadString("General", "Def_Lang", "Neutral"), "Neutral");
}

TEST_F(ScrambledIni, MissingFileIsCreatedEmptyAndReadsAsEmpty)
{
    const std::string name = folder.file("absent.dat");
    const TScrambeledMemIniFile ini(name, BuiltInScrambleKey());
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
    EXPECT_EQ(ini.ReadInteger("General", "Use1", 0), 0);
    EXPECT_EQ(ini.FileName(), name);
}

TEST_F(ScrambledIni, MissingFileInAMissingFolderFails)
{
    EXPECT_THROW(TScrambeledMemIniFile(folder.file("gone/res.dat"), BuiltInScrambleKey()), SetupError);
}

TEST_F(ScrambledIni, OtherKeyGivesNothingRecognisable)
{
    writeScrambled(folder.file("res.dat"), "[General]\r\nUse1=1\r\n", std::string(ScrambleKeyLength, 'k'));
    const TScrambeledMemIniFile ini(folder.file("res.dat"), BuiltInScrambleKey());
    EXPECT_EQ(ini.ReadInteger("General", "Use1", 0), 0);
}

TEST_F(ScrambledIni, LoadsLeaveNothingBehindAndDoNotDisturbEachOther)
{
    writeScrambled(folder.file("a.dat"), "[General]\r\nAppName=first\r\n");
    writeScrambled(folder.file("b.dat"), "[General]\r\nAppName=second\r\n");
    const auto before = std::distance(std::filesystem::directory_iterator(folder.file("")), {});
    const TScrambeledMemIniFile a(folder.file("a.dat"), BuiltInScrambleKey());
    const TScrambeledMemIniFile b(folder.file("b.dat"), BuiltInScrambleKey());
    EXPECT_EQ(a.ReadString("General", "AppName", ""), "first");
    EXPECT_EQ(b.ReadString("General", "AppName", ""), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")), {}), before);
}

TEST(ScrambledIniPlaceholders, ReplacedWithoutRegardToCaseAndNeverExpandedTwice)
{
    const struct {
        const char* what;
        const char* appName;
        const char* companyName;
        const char* text;
        const char* expected;
    } cases[] = {
        {"upper case", "Sondel", "Corvane", "%APPNAME% by %COMPANYNAME%", "Sondel by Corvane"},
        {"mixed and lower case", "Sondel", "Corvane", "%AppName% by %companyname%", "Sondel by Corvane"},
        {"every occurrence", "S", "C", "%appname%-%APPNAME%-%CompanyName%%companyNAME%", "S-S-CC"},
        {"names inserted as set", "sonDEL", "CorVane", "%APPNAME%/%COMPANYNAME%", "sonDEL/CorVane"},
        {"AppName holding its own placeholder", "X%APPNAME%Y", "", "[%appname%]", "[X%APPNAME%Y]"},
        {"CompanyName holding the AppName placeholder", "A", "B%appname%", "%COMPANYNAME%", "B%appname%"},
        {"AppName holding the CompanyName placeholder", "A%COMPANYNAME%", "C", "%APPNAME%", "AC"},
        {"CompanyName holding its own placeholder", "", "%COMPANYNAME%!", "%companyname%", "%COMPANYNAME%!"},
        {"empty names leave the placeholders", "", "", "%APPNAME% %COMPANYNAME%", "%APPNAME% %COMPANYNAME%"},
        {"broken placeholder", "S", "C", "%APPNAME %APP%NAME%", "%APPNAME %APP%NAME%"},
    };
    TempFolder folder;
    std::string source = "[Texts]\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        source += "t" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    writeScrambled(folder.file("res.dat"), source);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        TScrambeledMemIniFile ini(folder.file("res.dat"), BuiltInScrambleKey());
        ini.SetAppName(cases[i].appName);
        ini.SetCompanyName(cases[i].companyName);
        EXPECT_EQ(ini.ReadString("Texts", "t" + std::to_string(i), ""), cases[i].expected);
    }
}

TEST(ScrambledIniPlaceholders, DefaultsAreExpandedAndIntegersLeftAlone)
{
    TempFolder folder;
    writeScrambled(folder.file("res.dat"), "[General]\r\nStyle=%APPNAME%\r\n");
    TScrambeledMemIniFile ini(folder.file("res.dat"), BuiltInScrambleKey());
    ini.SetAppName("12");
    EXPECT_EQ(ini.ReadString("English", "0.ConfirmQuit", "Leave %AppName%?"), "Leave 12?");
    EXPECT_EQ(ini.ReadInteger("General", "Style", 0), 0);
}

} // namespace
