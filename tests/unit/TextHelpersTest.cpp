/*
 * Runs three trimming functions over one table, with a column for each function's expected result,
 * and checks the two character tests on each of the 256 char values.
 */
#include "common/text/TextHelpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

using namespace std::string_view_literals;

TEST(TextHelpers, EachTrimTakesAwayOnlyItsOwnCharacters)
{
    struct Case {
        std::string_view text;
        std::string_view withoutWhiteSpace, withoutSpaceAndControls, withoutLineEnd;
    };
    // Texts with zero bytes need the sv suffix: a view made from a plain literal ends at its first
    // zero. "\x01" "a" is split because a is a hex digit and would join the escape.
    const Case cases[] = {
        {"", "", "", ""},
        {"  a b  ", "a b", "a b", "  a b  "},
        {"\ta\r\n", "a", "a", "\ta"},
        {"a\r\n\r", "a", "a", "a"},
        {"\v\fa\v\f", "a", "a", "\v\fa\v\f"},
        {" \t\r\n", "", "", " \t"},
        {"a\n b", "a\n b", "a\n b", "a\n b"},
        // Control characters that C does not count as white space.
        {"\x01" "a\x1f", "\x01" "a\x1f", "a", "\x01" "a\x1f"},
        {"\0a\0"sv, "\0a\0"sv, "a", "\0a\0"sv},
        // Bytes above 127 are text, whatever the sign of char.
        {"\xA0" "a\xA0", "\xA0" "a\xA0", "\xA0" "a\xA0", "\xA0" "a\xA0"},
    };
    for (const auto& c : cases) {
        const std::string shown(c.text);
        EXPECT_EQ(texts::trimWhiteSpace(c.text), c.withoutWhiteSpace) << shown;
        EXPECT_EQ(texts::trimSpaceAndControls(c.text), c.withoutSpaceAndControls) << shown;
        EXPECT_EQ(texts::trimLineEnd(c.text), c.withoutLineEnd) << shown;
    }
}

TEST(TextHelpers, WhiteSpaceIsWhatTheCLibraryCallsSo)
{
    // An int counts here because a signed char never reaches 128, so the loop would not end. Codes
    // -128 to -1 are the bytes 0x80 to 0xFF.
    for (int code = -128; code < 128; ++code) {
        const char c = static_cast<char>(code);
        const bool cSpace = code >= 0 && std::isspace(static_cast<unsigned char>(c)) != 0;
        EXPECT_EQ(texts::isWhiteSpace(c), cSpace) << code;
        EXPECT_EQ(texts::isSpaceOrControl(c), code >= 0 && code <= ' ') << code;
    }
}
