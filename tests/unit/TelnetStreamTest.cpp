// The Telnet terminal's handling of what a server sends: the stream split into text and
// commands, the answers to negotiation, and the terminal's display rules, run block by block
// as the window runs them.
#include "device/sessions/telnet/TelnetNegotiation.h"
#include "device/sessions/telnet/TelnetStreamSplitter.h"
#include "device/sessions/telnet/TerminalDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Byte texts: "\xff\xfd" "\x18" is IAC DO 24 (split literals so that a hex escape ends where meant).
const std::string IAC = "\xff";
const std::string WILL = IAC + "\xfb";
const std::string WONT = IAC + "\xfc";
const std::string DO = IAC + "\xfd";
const std::string DONT = IAC + "\xfe";
const std::string SB = IAC + "\xfa";
const std::string SE = IAC + "\xf0";

std::string opt(int option)
{
    return std::string(1, static_cast<char>(option));
}

struct TerminalRun {
    std::string shown;
    std::string replies;
    int column = 0;
};

// What the window does with each received block, without the window.
TerminalRun runBlocks(const std::vector<std::string>& blocks)
{
    TelnetStreamSplitter splitter;
    TerminalDisplay display;
    TerminalRun run;
    for (const std::string& received : blocks) {
        const TelnetStreamSplitter::Block block = splitter.split(received);
        run.replies += telnet::answerAll(block.commands);
        run.shown += display.show(block.displayText);
    }
    run.column = display.displayColumn();
    return run;
}

struct BlockCase {
    const char* name;
    std::vector<std::string> blocks;
    std::string shown;
    std::string replies;
    int column;
};

std::ostream& operator<<(std::ostream& out, const BlockCase& c)
{
    return out << c.name;
}

class TelnetBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(TelnetBlocks, ShowAndAnswerAsTheTerminalDoes)
{
    const BlockCase& c = GetParam();
    const TerminalRun run = runBlocks(c.blocks);
    EXPECT_EQ(run.shown, c.shown);
    EXPECT_EQ(run.replies, c.replies);
    EXPECT_EQ(run.column, c.column);
}

const std::string kFortyFive = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS";

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, TelnetBlocks,
    ::testing::Values(
        // Negotiation: every command answered by the table, in the order received.
        BlockCase{"DoTerminalTypeIsRefused", {DO + opt(24)}, "", WONT + opt(24), 0},
        BlockCase{"WillEchoIsTaken", {WILL + opt(1)}, "", DO + opt(1), 0},
        BlockCase{"WillSuppressGoAheadIsTaken", {WILL + opt(3)}, "", DO + opt(3), 0},
        BlockCase{"WillEchoThenPromptShowsOnlyThePrompt", {WILL + opt(1) + "login: "}, "login: ", DO + opt(1), 7},
        BlockCase{"TextCommandTextShowsBothTextsInOrder", {"abc" + DO + opt(24) + "def"}, "abcdef", WONT + opt(24), 6},
        BlockCase{"AnswersKeepQueueOrder",
                  {DO + opt(24) + WILL + opt(1) + DO + opt(3) + DONT + opt(1) + WONT + opt(3)},
                  "",
                  WONT + opt(24) + DO + opt(1) + WILL + opt(3) + WONT + opt(1) + DONT + opt(3),
                  0},
        // IAC IAC is one character 255.
        BlockCase{"IacIacShowsOneCharacter255", {"a" + IAC + IAC + "b"}, "a\xff" "b", "", 3},
        // Line ends: CR becomes CR LF, LF is dropped; the display breaks on the LF.
        BlockCase{"LineOfThreeLettersEndsAtColumnZero", {"abc\r\n"}, "abc\r\n", "", 0},
        BlockCase{"BareLineFeedIsDropped", {"ab\ncd"}, "abcd", "", 4},
        BlockCase{"BareCarriageReturnBreaksTheLine", {"ab\rc"}, "ab\r\nc", "", 1},
        // The line breaks after 40 columns, and the column goes on from block to block.
        BlockCase{"FortyFiveCharactersBreakAfterForty", {kFortyFive}, kFortyFive.substr(0, 40) + "\r\n" + kFortyFive.substr(40), "", 5},
        BlockCase{"ColumnSurvivesBetweenBlocks",
                  {kFortyFive.substr(0, 30), kFortyFive.substr(30)},
                  kFortyFive.substr(0, 40) + "\r\n" + kFortyFive.substr(40),
                  "",
                  5},
        // Backspace moves left and ends what the block shows; tab moves right unseen.
        BlockCase{"BackspaceBlankBackspaceShowsNothing", {"abc", "\b \b"}, "abc", "", 2},
        BlockCase{"BackspaceEndsTheBlocksDisplay", {"ab\bcd", "ef"}, "abef", "", 3},
        BlockCase{"BackspaceAtColumnZeroStaysThere", {"\b"}, "", "", 0},
        BlockCase{"TabMovesTheColumnOnly", {"\t\tx"}, "x", "", 3},
        // Tabs stop at the last column, so a printable after them still ends the line there.
        BlockCase{"TabsStopAtTheLastColumn", {std::string(45, '\t')}, "", "", 39},
        BlockCase{"ACharacterAfterTabsBreaksTheLine", {std::string(38, '\t'), "\t\t\tab"}, "a\r\nb", "", 1},
        // Escape sequences show nothing and end at H, K, or m after 0; 1H starts a new line.
        BlockCase{"CursorHomeOneOneStartsANewLine", {"abc", "\x1b[1;1Hd"}, "abc\r\nd", "", 1},
        BlockCase{"ResetAttributesShowsNothing", {"\x1b[0m"}, "", "", 0},
        BlockCase{"TextAfterResetAttributesShows", {"\x1b[0mok"}, "ok", "", 2},
        BlockCase{"EraseLineEndsAtK", {"\x1b[2Kok"}, "ok", "", 2},
        BlockCase{"CursorHomeWithoutOneJustEnds", {"ab\x1b[Hc"}, "abc", "", 3},
        BlockCase{"UnendedSequenceHidesTheRestOfItsBlockOnly", {"\x1b[31mred", "plain"}, "plain", "", 5},
        // An IAC sequence cut by the end of a block is finished with the next block.
        BlockCase{"IacAtBlockEnd", {"ab" + IAC, "\xfd" "\x18" "cd"}, "abcd", WONT + opt(24), 4},
        BlockCase{"VerbAtBlockEnd", {"ab" + DO, opt(24) + "cd"}, "abcd", WONT + opt(24), 4},
        BlockCase{"IacIacCutInTwo", {"x" + IAC, IAC + "y"}, "x\xffy", "", 3},
        // Subnegotiation is skipped whole and never answered, also across blocks.
        BlockCase{"SubnegotiationIsSkipped", {SB + opt(24) + "\x01" + SE + "ok"}, "ok", "", 2},
        BlockCase{"SubnegotiationAcrossBlocks", {"a" + SB + opt(24) + "\x01", "inside" + IAC, "\xf0" "b"}, "ab", "", 2},
        BlockCase{"EscapedIacInsideSubnegotiation", {SB + opt(24) + IAC + IAC + "\xf0" "x" + SE + "ok"}, "ok", "", 2},
        BlockCase{"SubnegotiationForEchoIsNotAnswered", {SB + opt(1) + "1" + SE}, "", "", 0},
        // Two-byte commands are skipped.
        BlockCase{"NoOperationIsSkipped", {"a" + IAC + "\xf1" "b"}, "ab", "", 2},
        BlockCase{"GoAheadIsSkipped", {"a" + IAC + "\xf9" "b"}, "ab", "", 2},
        BlockCase{"IacBeforeAPlainByteSkipsBoth", {"a" + IAC + "Ab"}, "ab", "", 2},
        // Option bytes are taken as they come, even the codes of line ends.
        BlockCase{"OptionByteThirteenIsAnsweredAsItIs", {WILL + opt(13) + "z"}, "z", DONT + opt(13), 1},
        // A NUL (the server's CR NUL) takes its column but shows nothing.
        BlockCase{"NulShowsNothing", {"a" + "\0"s + "b"}, "ab", "", 3}),
    [](const ::testing::TestParamInfo<BlockCase>& param) { return std::string(param.param.name); });

// A server that sends nothing but tabs for ever (2^31 of them overflowed the column once) keeps
// the column at the last one; pieces of a megabyte, as many as the test can afford.
TEST(TerminalDisplayColumn, EndlessTabsKeepTheColumnInTheLine)
{
    TerminalDisplay display;
    const std::string tabs(1 << 20, '\t');
    for (int piece = 0; piece < 64; ++piece)
        EXPECT_EQ(display.show(tabs), "");
    EXPECT_EQ(display.displayColumn(), TerminalDisplay::kLineWidth - 1);
    EXPECT_EQ(display.show("x"), "x\r\n");
}

struct AnswerCase {
    unsigned char verb;
    int option;
    unsigned char answer;
};

TEST(TelnetNegotiation, AnswerTable)
{
    using namespace telnet;
    const AnswerCase cases[] = {
        {kWill, 1, kDo},    {kWont, 1, kDont}, {kDo, 1, kWill},    {kDont, 1, kWont},
        {kWill, 3, kDo},    {kWont, 3, kDont}, {kDo, 3, kWill},    {kDont, 3, kWont},
        {kWill, 24, kDont}, {kWont, 24, kDont}, {kDo, 24, kWont},  {kDont, 24, kWont},
        {kWill, 0, kDont},  {kDo, 0, kWont},   {kWill, 255, kDont}, {kDo, 2, kWont},
    };
    for (const AnswerCase& c : cases) {
        const std::string expected{static_cast<char>(kIac), static_cast<char>(c.answer), static_cast<char>(c.option)};
        EXPECT_EQ(answerNegotiation(c.verb, static_cast<unsigned char>(c.option)), expected)
            << "verb " << int(c.verb) << " option " << c.option;
    }
}

TEST(TelnetStreamSplitter, MegabyteOfLinesKeepsEveryCharacter)
{
    std::string line(80, 'x');
    line += "\r\n";
    std::string stream;
    while (stream.size() < (1u << 20))
        stream += line;
    TelnetStreamSplitter splitter;
    std::string text;
    for (std::size_t at = 0; at < stream.size(); at += 1024)
        text += splitter.split(std::string_view(stream).substr(at, 1024)).displayText;
    EXPECT_EQ(text.size(), stream.size()) << "CR LF stays two characters, as CR becomes CR LF and LF goes";
}

} // namespace
