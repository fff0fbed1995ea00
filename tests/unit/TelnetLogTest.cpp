// The Telnet log's printable filter over escape sequences and control bytes cut anywhere, its
// stamps, the writer's file, and the name the save dialog offers.
#include "device/sessions/telnet/TelnetLog.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kEsc = "\x1b";

std::string filteredWhole(const std::string& text, TelnetPrintableFilter::Stamp stamp = {})
{
    TelnetPrintableFilter filter(std::move(stamp));
    return filter.filter(text);
}

TEST(TelnetLogTest, PrintableTextLeavesEscapeSequencesAndControlsOut)
{
    struct Case {
        const char* what;
        std::string display;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"plain lines", "login: \r\nPassword:\r\n", "login: \nPassword:\n"},
        {"colours", kEsc + "[1;32mgreen" + kEsc + "[0m text\r\n", "green text\n"},
        {"cursor and erase", kEsc + "[2J" + kEsc + "[1;1H" + kEsc + "[Kprompt$ ", "prompt$ "},
        {"private mode", kEsc + "[?1049h" + kEsc + "[?25lscreen\r\n", "screen\n"},
        {"window title", kEsc + "]0;user@host: ~\x07" + "after\r\n", "after\n"},
        {"title ended by ESC backslash", kEsc + "]2;title" + kEsc + "\\after", "after"},
        {"character set and keypad", kEsc + "(B" + kEsc + "=" + kEsc + "7x", "x"},
        {"bell, backspace, NUL and DEL", std::string("a\x07" "b\x08" "c\0d\x7f" "e", 9), "abcde"},
        {"tab kept", "a\tb\r\n", "a\tb\n"},
        {"non-ASCII bytes kept", "gr\xc3\xbc\xc3\x9f\r\n\xff", "gr\xc3\xbc\xc3\x9f\n\xff"},
        {"empty lines", "\r\n\r\n", "\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filteredWhole(c.display), c.lines) << c.what;
}

TEST(TelnetLogTest, ABlockCutAnywhereGivesTheSameLines)
{
    const std::string display = "one " + kEsc + "[38;5;208morange" + kEsc + "[0m\r\n" + kEsc + "]0;t\x07two\r\n";
    const std::string whole = filteredWhole(display);
    ASSERT_EQ(whole, "one orange\ntwo\n");
    for (std::size_t cut = 0; cut <= display.size(); ++cut) {
        TelnetPrintableFilter filter;
        std::string lines = filter.filter(display.substr(0, cut));
        lines += filter.filter(display.substr(cut));
        EXPECT_EQ(lines, whole) << "cut at " << cut;
    }
}

TEST(TelnetLogTest, EachLineIsStampedOnceAtItsStart)
{
    int stamps = 0;
    const auto stamp = [&stamps] { return "[" + std::to_string(++stamps) + "] "; };
    TelnetPrintableFilter filter(stamp);
    EXPECT_EQ(filter.filter("fir"), "[1] fir");
    EXPECT_EQ(filter.filter("st\r\n\r\nthird" + kEsc + "[0m"), "st\n[2] \n[3] third");
    EXPECT_EQ(filter.filter("\r\n"), "\n");

    const std::string time = TelnetPrintableFilter::timeOfDayStamp();
    ASSERT_EQ(time.size(), 13u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[8], '.');
    EXPECT_EQ(time.back(), ' ');
}

TEST(TelnetLogTest, TheWriterWritesEveryByteInOrder)
{
    TempFolder folder;
    const std::string path = folder.file("session.log");
    std::string sent;
    {
        TelnetLogWriter writer(path);
        ASSERT_TRUE(writer.ok());
        for (int i = 0; i < 1000; ++i) {
            const std::string piece = std::string("line ") + std::to_string(i) + '\0' + "\xff\n";
            writer.append(piece);
            sent += piece;
        }
    }
    EXPECT_EQ(readBytes(path), sent);
    TelnetLogWriter nowhere(folder.file("no/such/folder/x.log"));
    EXPECT_FALSE(nowhere.ok());
    nowhere.append("ignored");
}

TEST(TelnetLogTest, TheOfferedNameTellsHostPortAndTime)
{
    const std::string name = telnetLogName("router/1 a", 23, std::chrono::system_clock::now());
    ASSERT_EQ(name.size(), std::string("telnet-router-1-a-23-20270105-134501.log").size());
    EXPECT_EQ(name.rfind("telnet-router-1-a-23-", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".log");
}

} // namespace
