// The FTP client's reading of replies from the control connection: where a reply ends, what is
// left for the next one, the bounds on what a server may send, and the reply code.
#include "device/sessions/ftp/FtpReply.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

using State = FtpReplyReader::State;

// The defaults match a reader that has been fed nothing: no bytes taken, still Reading, empty
// reply.
struct ReadResult {
    std::size_t taken = 0;
    State state = State::Reading;
    std::string reply;
};

// Uses a new reader for each call, so no half-read line carries over from one case to the next.
// `taken` is what a single feed() reports and may be less than the input, since the reader stops
// at the end of a reply or at a bound.
ReadResult readInOneBlock(const std::string& bytes)
{
    FtpReplyReader reader;
    ReadResult result;
    result.taken = reader.feed(bytes.data(), bytes.size());
    result.state = reader.state();
    result.reply = reader.reply();
    return result;
}

// Offers every byte, even after the reader has stopped; feed() then returns 0, so `taken` counts
// accepted bytes only. Tests compare it with the one-block result to show that the way the stream
// is split does not matter.
ReadResult readByteByByte(const std::string& bytes)
{
    FtpReplyReader reader;
    ReadResult result;
    for (const char byte : bytes)
        result.taken += reader.feed(&byte, 1);
    result.state = reader.state();
    result.reply = reader.reply();
    return result;
}

// The byte fields are std::string rather than char pointers because one case holds a NUL, which
// would cut a plain C string short.
struct ReplyCase {
    const char* what;
    std::string bytes;
    std::string reply; // the reply read, when Complete
    int code;          // the reader's code: that of the line that ends the reply
};

// Each stream holds one reply and then the start of another, which the reader must leave alone.
const ReplyCase replyCases[] = {
    {"one line", "331 Password required\r\n", "331 Password required\r\n", 331},
    {"two-line greeting", "220-Welcome\r\n220 Ready\r\n", "220-Welcome\r\n220 Ready\r\n", 220},
    {"middle lines starting with other text",
     "123-First line\r\nSecond line\r\n  234 A line beginning with numbers\r\n1234 five\r\n123 The last line\r\n",
     "123-First line\r\nSecond line\r\n  234 A line beginning with numbers\r\n1234 five\r\n123 The last line\r\n", 123},
    {"a middle line whose fourth character is a space belongs to the reply", "214-Help\r\nA B C\r\n214 Done\r\n",
     "214-Help\r\nA B C\r\n214 Done\r\n", 214},
    {"continuation lines led by a blank",
     "230-Welcome\r\n We are glad to see you.\r\n    Be nice.\r\n230 Login successful.\r\n",
     "230-Welcome\r\n We are glad to see you.\r\n    Be nice.\r\n230 Login successful.\r\n", 230},
    {"a middle line with another code and a blank", "220-Hello\r\n221 not the end\r\n220 Ready\r\n",
     "220-Hello\r\n221 not the end\r\n220 Ready\r\n", 220},
    {"every line with the code and a hyphen", "211-Features:\r\n211-MDTM\r\n211-SIZE\r\n211 End\r\n",
     "211-Features:\r\n211-MDTM\r\n211-SIZE\r\n211 End\r\n", 211},
    {"an empty middle line", "220-a\r\n\r\n220 b\r\n", "220-a\r\n\r\n220 b\r\n", 220},
    {"the code without its blank does not end the reply", "220-a\r\n220\r\n220b\r\n220 c\r\n",
     "220-a\r\n220\r\n220b\r\n220 c\r\n", 220},
    {"a lone LF or CR does not end a line", "250-a\nb\r\n250 c\rd\r\n", "250-a\nb\r\n250 c\rd\r\n", 250},
    {"stray text before the reply is kept with it", "\r\n226 Done\r\n", "\r\n226 Done\r\n", 226},
    {"a three-character line is no last line", "200\r\n200 \r\n", "200\r\n200 \r\n", 200},
    {"NUL bytes are text", "257 \"/a\0b\"\r\n"s, "257 \"/a\0b\"\r\n"s, 257},
};

// Runs each stream through the reader whole and then one byte at a time. Both ways must stop right
// behind the reply, although "150 Opening" follows in the same buffer.
TEST(FtpReply, EndsAtTheLineWithTheSameCodeAndABlank)
{
    const std::string next = "150 Opening\r\n";
    for (const ReplyCase& c : replyCases) {
        SCOPED_TRACE(c.what);
        const std::string stream = c.bytes + next;

        FtpReplyReader reader;
        const std::size_t taken = reader.feed(stream.data(), stream.size());
        EXPECT_EQ(reader.state(), State::Complete);
        EXPECT_EQ(reader.reply(), c.reply);
        EXPECT_EQ(taken, c.reply.size()) << "the rest stays for the next reply";
        // For "220-a", "220", "220b", "220 c" only the last line has both the opening code and the
        // blank after it, so that line ends the reply and gives 220.
        EXPECT_EQ(reader.code(), c.code);

        // With one byte per call, the reader has to remember the opening code, the current line
        // and a CR waiting for its LF between calls. A line end recognised only within a single
        // block would fail here.
        const ReadResult bytes = readByteByByte(stream);
        EXPECT_EQ(bytes.state, State::Complete);
        EXPECT_EQ(bytes.reply, c.reply);
        EXPECT_EQ(bytes.taken, c.reply.size()) << "a complete reply takes no further byte";
    }
}

// All bytes are taken although the reply is unfinished, but reply() shows complete lines only. For
// "220-Welcome\r\n220 Rea" 20 bytes are taken and 13 shown; the last 7 wait inside the reader. A
// trailing CR alone leaves its line unfinished, and a line with code 221 cannot end a reply opened
// by 220.
TEST(FtpReply, UnfinishedReplyKeepsReadingAndShowsOnlyWholeLines)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"220", ""},
        {"220 Ready\r", ""},
        {"220-Welcome\r\n", "220-Welcome\r\n"},
        {"220-Welcome\r\n220 Rea", "220-Welcome\r\n"},
        {"220-Welcome\r\n221 Ready\r\n", "220-Welcome\r\n221 Ready\r\n"},
        {"220-Welcome\r\n Ready\r\n", "220-Welcome\r\n Ready\r\n"},
    };
    for (const auto& [partial, wholeLines] : cases) {
        SCOPED_TRACE(partial);
        const ReadResult result = readInOneBlock(partial);
        EXPECT_EQ(result.state, State::Reading);
        EXPECT_EQ(result.taken, partial.size());
        EXPECT_EQ(result.reply, wholeLines);
    }
}

// Reads three replies out of one buffer the way a caller would: feed, take the reply, reset, then
// go on with the bytes that feed() left over.
TEST(FtpReply, ResetReadsTheNextReplyFromTheRest)
{
    const std::string stream = "220-Welcome\r\n220 Ready\r\n331 Password required\r\n230 Logged in\r\n";
    FtpReplyReader reader;
    std::string_view rest = stream;
    std::vector<std::string> replies;
    while (!rest.empty()) {
        // The count returned by feed() is the only link between replies: dropping exactly that
        // many bytes puts the view at the start of the next one.
        rest.remove_prefix(reader.feed(rest.data(), rest.size()));
        // ASSERT rather than EXPECT: a reader that failed to complete might take nothing more, and
        // the loop would then never reach an empty view.
        ASSERT_EQ(reader.state(), State::Complete);
        replies.push_back(reader.reply());
        // A complete reader must refuse input until reset(), or the next reply's bytes would be
        // added to this one. On the last pass the view is empty, so 0 is the answer there in any
        // case.
        EXPECT_EQ(reader.feed(rest.data(), rest.size()), 0u) << "nothing more before reset";
        reader.reset();
        EXPECT_EQ(reader.state(), State::Reading);
        EXPECT_EQ(reader.reply(), "");
        EXPECT_EQ(reader.code(), 0);
    }
    EXPECT_EQ(replies, (std::vector<std::string>{"220-Welcome\r\n220 Ready\r\n", "331 Password required\r\n",
                                                 "230 Logged in\r\n"}));
}

// If the half line survived reset(), the next bytes would make it "220-Wel221 Bye", which opens a
// multi-line reply, and the reader would wait for a "220 " line.
TEST(FtpReply, ResetDropsAHalfReadLine)
{
    FtpReplyReader reader;
    const std::string half = "220-Wel";
    reader.feed(half.data(), half.size());
    reader.reset();
    const std::string whole = "221 Bye\r\n";
    EXPECT_EQ(reader.feed(whole.data(), whole.size()), whole.size());
    EXPECT_EQ(reader.reply(), whole);
}

// A line of `length` bytes with its CR LF, ending the reply when `last`.
std::string lineOf(std::size_t length, bool last)
{
    // The 6 fixed bytes are the code, its separator and CR LF, so length 10 gives "220 aaaa" plus
    // CR LF. `length` must be at least 6, as the unsigned subtraction would wrap below that.
    return (last ? "220 "s : "220-"s) + std::string(length - 6, 'a') + "\r\n";
}

// kMaxLine counts the CR LF: a line of exactly that length completes, and one byte more gives
// TooLong. The bound holds for a closing line, for a continuation line and for a line that follows
// a short one.
TEST(FtpReply, LineBound)
{
    constexpr std::size_t kMaxLine = FtpReplyReader::kMaxLine;

    const std::string longest = lineOf(kMaxLine, true);
    EXPECT_EQ(readInOneBlock(longest).state, State::Complete);
    EXPECT_EQ(readByteByByte(longest).state, State::Complete);

    // One byte over: the line's LF is the byte that breaks the bound, and it is not taken.
    for (const std::string& tooLong : {lineOf(kMaxLine + 1, true), lineOf(kMaxLine + 1, false) + "220 Ready\r\n",
                                       "220-x\r\n" + lineOf(kMaxLine + 1, true)}) {
        const ReadResult block = readInOneBlock(tooLong);
        EXPECT_EQ(block.state, State::TooLong);
        EXPECT_LT(block.taken, tooLong.size());
        const ReadResult bytes = readByteByByte(tooLong);
        EXPECT_EQ(bytes.state, State::TooLong);
        // Equal counts show that the bound is applied byte by byte, not once per block.
        EXPECT_EQ(bytes.taken, block.taken);
        EXPECT_LE(block.reply.size(), FtpReplyReader::kMaxReply);
    }
}

// Bounds the whole reply, with lines short enough not to meet kMaxLine first.
TEST(FtpReply, ReplyBound)
{
    constexpr std::size_t kMaxReply = FtpReplyReader::kMaxReply;
    constexpr std::size_t kLine = 1024;
    std::string lines;
    // Stops one line short of the bound to leave room for the closing line. Were kMaxReply 4096,
    // this would add 3 lines of 1024 and the fourth would end the reply.
    for (std::size_t i = 0; i + 1 < kMaxReply / kLine; ++i)
        lines += lineOf(kLine, false);

    const std::string longest = lines + lineOf(kLine, true);
    // Holds only while kMaxReply is a multiple of kLine; without it the exact counts below would
    // mean nothing.
    ASSERT_EQ(longest.size(), kMaxReply);
    const ReadResult fits = readInOneBlock(longest);
    EXPECT_EQ(fits.state, State::Complete);
    EXPECT_EQ(fits.reply, longest);

    // One byte above the bound, and that byte is the closing line's LF. The reader takes kMaxReply
    // bytes and stops, and as the last line never finished, reply() still holds just the lines
    // before it.
    const std::string tooLong = lines + lineOf(kLine + 1, true);
    const ReadResult block = readInOneBlock(tooLong);
    EXPECT_EQ(block.state, State::TooLong);
    EXPECT_EQ(block.taken, kMaxReply);
    EXPECT_EQ(block.reply, lines);

    // A reply that never ends runs into the bound too.
    std::string endless;
    while (endless.size() <= kMaxReply)
        endless += lineOf(kLine, false);
    const ReadResult never = readInOneBlock(endless);
    EXPECT_EQ(never.state, State::TooLong);
    EXPECT_LE(never.reply.size(), kMaxReply);
}

// TooLong is final until reset(): even a well-formed reply is refused with 0 bytes taken. After
// reset() the same reader reads that reply normally.
TEST(FtpReply, TooLongTakesNothingMoreUntilReset)
{
    FtpReplyReader reader;
    const std::string tooLong = lineOf(FtpReplyReader::kMaxLine + 1, true);
    reader.feed(tooLong.data(), tooLong.size());
    ASSERT_EQ(reader.state(), State::TooLong);
    const std::string more = "220 Ready\r\n";
    EXPECT_EQ(reader.feed(more.data(), more.size()), 0u);
    EXPECT_EQ(reader.state(), State::TooLong);
    reader.reset();
    EXPECT_EQ(reader.feed(more.data(), more.size()), more.size());
    EXPECT_EQ(reader.state(), State::Complete);
}

// Only three characters count, so "2205 x" gives 220. Reading stops at the first character that
// does not belong to a number: "2a0" gives 2 and "22 x" gives 22. A leading blank is skipped and a
// minus sign is honoured, so callers can get -12, and 0 stands for no number at all.
TEST(FtpReply, CodeIsTheNumberOfTheFirstThreeCharacters)
{
    const std::pair<std::string, int> cases[] = {
        {"220 Ready\r\n", 220}, {"226-Transfer\r\n226 done\r\n", 226}, {"2205 x\r\n", 220}, {"22 x\r\n", 22},
        {"2a0 x\r\n", 2},       {"abc\r\n", 0},                        {"", 0},           {"\r\n", 0},
        {" 25 x\r\n", 25},      {"-12 x\r\n", -12},
    };
    for (const auto& [reply, code] : cases)
        EXPECT_EQ(ftpReplyCode(reply), code) << '"' << reply << '"';
}

} // namespace
