#include "setup/MemIniFile.h"

#include "SetupTestFiles.h"
#include "setup/SetupError.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct LookupCase {
    const char* rule;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(MemIniFile, TextRules)
{
    const std::vector<LookupCase> cases = {
        {"CR LF line ends", "[S]\r\na=1\r\nb=2\r\n", "S", "b", "2"},
        {"LF line ends", "[S]\na=1\nb=2", "S", "b", "2"},
        {"lone CR line ends", "[S]\ra=1\rb=2\r", "S", "b", "2"},
        {"last line without an end", "[S]\na=last", "S", "a", "last"},
        {"blanks around names and values", "  [ Sec ]  \n\t key \t=  some value \t\n", "Sec", "key", "some value"},
        {"blanks inside a value stay", "[S]\na= x  y ", "S", "a", "x  y"},
        {"comment lines skipped", "[S]\n;a=1\n  ; a=2\n", "S", "a", std::nullopt},
        {"semicolon inside a value stays", "[S]\na=1;2", "S", "a", "1;2"},
        {"split at the first equals sign", "[S]\na=b=c", "S", "a", "b=c"},
        {"section names without regard to case", "[General]\nx=1", "GENERAL", "x", "1"},
        {"key names without regard to case", "[S]\nAppName=x", "S", "appname", "x"},
        {"lines before the first section ignored", "a=1\n[S]\nb=2", "S", "a", std::nullopt},
        {"last of two equal keys counts", "[S]\na=first\nA=second", "S", "a", "second"},
        {"last of two equal sections counts", "[S]\na=first\n[s]\nb=2", "S", "a", std::nullopt},
        {"empty value is a value", "[S]\na=\n", "S", "a", ""},
        {"line without equals sign is no key", "[S]\na\n", "S", "a", std::nullopt},
        {"unclosed bracket opens no section", "[S]\n[T\na=1", "S", "a", "1"},
        {"missing section", "[S]\na=1", "T", "a", std::nullopt},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(TMemIniFile(c.text).Find(c.section, c.key), c.expected);
    }
}

TEST(MemIniFile, EmptyValueIsNotTheDefaultButAMissingKeyIs)
{
    const TMemIniFile ini("[S]\nempty=\n");
    EXPECT_EQ(ini.ReadString("S", "empty", "fallback"), "");
    EXPECT_EQ(ini.ReadString("S", "missing", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadString("T", "empty", "fallback"), "fallback");
}

TEST(MemIniFile, SectionListKeepsDuplicatesInFileOrder)
{
    const TMemIniFile ini("[B]\n[A]\nx=1\n[b]\n  [ C ]\n");
    EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"B", "A", "b", "C"}));
    EXPECT_TRUE(TMemIniFile("").SectionNames().empty());
    EXPECT_TRUE(TMemIniFile("; nothing but a comment\r\n\r\n").SectionNames().empty());
}

TEST(MemIniFile, KeyNamesComeFromTheSectionThatAnswersLookups)
{
    const TMemIniFile ini("[S]\nold=1\n[s]\nfirst=1\nsecond=2\n");
    EXPECT_EQ(ini.KeyNames("S"), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(ini.KeyNames("missing").empty());
}

TEST(MemIniFile, IntegerForms)
{
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},          {"0", 0},           {"-5", -5},         {"+7", 7},
        {"010", 10},         {"$1F", 31},        {"$1f", 31},        {"0x10", 16},
        {"0X10", 16},        {"0xff", 255},      {"-$10", -16},      {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},              {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},            {"$100000000", std::nullopt},
        {"", std::nullopt},  {"$", std::nullopt}, {"0x", std::nullopt}, {"x10", std::nullopt},
        {"12abc", std::nullopt},                 {"0x1G", std::nullopt}, {"1 2", std::nullopt},
        {"-", std::nullopt}, {"yes", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIniInteger(c.text), c.value);
    }
}

TEST(MemIniFile, ReadIntegerAndReadBoolFallBackToTheDefault)
{
    const TMemIniFile ini("[S]\nhex=0x10\nword=yes\nzero=0\ntwo=2\nempty=\n");
    EXPECT_EQ(ini.ReadInteger("S", "hex", 7), 16);
    EXPECT_EQ(ini.ReadInteger("S", "word", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "empty", 7), 7);
    EXPECT_EQ(ini.ReadInteger("S", "missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "word", true));
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
}

TEST(MemIniFile, PlainFileLoadsAndAMissingOneReadsAsEmpty)
{
    TempFolder folder;
    writeBytes(folder.file("CV.INI"), "[Setup Info]\r\nRes_file=Resources.dat\r\n");
    EXPECT_EQ(TMemIniFile::LoadFromFile(folder.file("CV.INI")).ReadString("setup info", "res_file", ""),
              "Resources.dat");
    EXPECT_TRUE(TMemIniFile::LoadFromFile(folder.file("missing.ini")).SectionNames().empty());
    EXPECT_THROW(TMemIniFile::LoadFromFile(folder.file("")), SetupError); // a folder is no file
}

} // namespace
