/*
 * Checks the splitting of a command line by the Windows quoting rules, and the two quoting
 * functions that undo it. The first word is the program name and has a rule of its own, in which a
 * backslash is an ordinary character; in later words backslashes before a double quote escape it.
 * Each quoting function is therefore tested in its own position, and its result must split back
 * into the text it was given.
 */
#include "platform/system/WindowsCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

TEST(WindowsCommandLine, Splitting)
{
    // Backslashes count only in front of a double quote. In a\\\"b the first two give one
    // backslash and the third makes the quote literal, so the result is a\"b. In a\\\\"b c" the
    // four give two, and the quote then opens a group that keeps the blank.
    const struct {
        const char* rule;
        std::string line;
        Arguments expected;
    } cases[] = {
        {"blanks separate", "p a b", {"p", "a", "b"}},
        {"tabs separate, runs of blanks make no empty arguments", " \tp  a\t\tb \t", {"p", "a", "b"}},
        {"nothing", "", {}},
        {"only blanks", " \t ", {}},
        {"double quotes group and are dropped", R"(p "a b" c)", {"p", "a b", "c"}},
        {"a quoted part inside a word", R"(p d"e f"g)", {"p", "de fg"}},
        {"an empty quoted argument", R"(p "" x)", {"p", "", "x"}},
        {"a quote left open runs to the end", R"(p "a b)", {"p", "a b"}},
        {"two double quotes inside quotes give one", R"(p "a""b" c)", {"p", "a\"b", "c"}},
        {"... and the quoted stretch goes on", R"(p a"b"" c d)", {"p", "ab\" c d"}},
        {"backslashes alone are literal", R"(p a\\\b c\)", {"p", R"(a\\\b)", R"(c\)"}},
        {"an odd backslash makes the quote literal", R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
        {"pairs of backslashes before a quote halve, the quote groups", R"(p a\\\\"b c" d e)",
         {"p", R"(a\\b c)", "d", "e"}},
        {"an escaped quote", R"(p \"a\")", {"p", R"("a")"}},
        {"a quoted path with a backslash before its end", R"(p "C:\dir\\" x)", {"p", R"(C:\dir\)", "x"}},
        {"the program name in quotes keeps its blanks", R"("/opt/Program Files/ceappmgr" x)",
         {"/opt/Program Files/ceappmgr", "x"}},
        {"the program name keeps its backslashes", R"("C:\Program Files\app\" x)", {R"(C:\Program Files\app\)", "x"}},
        {"the program name takes no escaped quote", R"(a\"b c" d)", {R"(a\b c)", "d"}},
        {"the program name: quotes inside it group too", R"(/opt/"Program Files"/m x)", {"/opt/Program Files/m", "x"}},
        {"the application manager's line", R"("/opt/AS/ceappmgr" "/media/setup folder/Sondel.ini")",
         {"/opt/AS/ceappmgr", "/media/setup folder/Sondel.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(platform::splitWindowsCommandLine(c.line), c.expected) << c.line;
    }
}

TEST(WindowsCommandLine, QuotedArgumentsSplitBackWhole)
{
    const struct {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"/media/setup folder/Sondel.ini", R"("/media/setup folder/Sondel.ini")"},
        {"", R"("")"},
        {"a\tb", "\"a\tb\""},
        {R"(a\b)", R"("a\b")"},
        {R"(dir\)", R"("dir\\")"},
        {R"(dir\\)", R"("dir\\\\")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a""b)", R"("a\"\"b")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(platform::quoteWindowsArgument(c.argument), c.quoted);
        // The p takes the place of the program name; in that place the escapes would not be
        // undone.
        EXPECT_EQ(platform::splitWindowsCommandLine("p " + platform::quoteWindowsArgument(c.argument)),
                  (Arguments{"p", c.argument}));
    }
}

TEST(WindowsCommandLine, QuotedProgramNamesSplitBackWhole)
{
    for (const std::string program : {"/opt/Program Files/ceappmgr", R"(/odd\dir\)", "", "a\tb"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(platform::quoteWindowsProgramName(program), "\"" + program + "\"");
        // The x behind the name shows that the name ended at its closing quote, also when it is
        // empty.
        EXPECT_EQ(platform::splitWindowsCommandLine(platform::quoteWindowsProgramName(program) + " x"),
                  (Arguments{program, "x"}));
    }
}

} // namespace
