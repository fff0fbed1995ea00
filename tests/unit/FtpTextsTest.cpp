// Texts the FTP tool makes itself: the control commands, the path of a PWD reply, the messages
// after a failed connect, and the local list's sizes, label and folder walk.
#include "device/sessions/ftp/FtpCommands.h"
#include "device/sessions/ftp/FtpSettings.h"
#include "device/sessions/ftp/FtpSocketErrors.h"
#include "device/sessions/ftp/FtpStatusTexts.h"
#include "device/sessions/ftp/LocalListingText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

using namespace std::string_literals;

namespace {

// CR LF is added only where the command does not already end in it, so "QUIT\r\n" comes back
// unchanged and an empty command becomes a bare line end. The doubling of 0xFF applies in both
// cases.
TEST(FtpCommands, LineEndsInCrLfOnce)
{
    const std::pair<std::string, std::string> cases[] = {
        {"PWD", "PWD\r\n"},         {"USER anonymous", "USER anonymous\r\n"}, {"QUIT\r\n", "QUIT\r\n"},
        {"", "\r\n"},               {"CWD caf\xc3\xa9", "CWD caf\xc3\xa9\r\n"},
        {"RETR a\tb", "RETR a\tb\r\n"},
        // Byte 0xFF is Telnet's IAC: doubled, a name holding IP and DM (FF F4 FF F2) stays a name.
        {"RETR \xff\xf4\xff\xf2", "RETR \xff\xff\xf4\xff\xff\xf2\r\n"},
        {"CWD \xff", "CWD \xff\xff\r\n"},
        {"STOR \xff\xff.txt\r\n", "STOR \xff\xff\xff\xff.txt\r\n"},
    };
    for (const auto& [command, line] : cases)
        EXPECT_EQ(ftpCommandLine(command), line) << '"' << command << '"';
}

// A single CR LF at the very end is the one line break ftpCommandLine() accepts. "DELE x\r\n\r\n"
// still holds a break once that is set aside, and a lone CR or LF is refused even at the end.
// Otherwise "CWD uploads\nDELE important.txt" could reach the server as two commands.
TEST(FtpCommands, NoCommandCarriesACrLfOrNulInside)
{
    // Entries with a NUL need the s suffix: without it "RETR a\0b" would become the harmless "RETR
    // a" and the refusal would go untested.
    const std::string refused[] = {
        "NOOP\r",          "NOOP\n",           "STOR a\r\nb",         "CWD uploads\nDELE important.txt",
        "CWD uploads\rDELE x", "RETR a\0b"s,      "\r\n\r\n",          "DELE x\r\n\r\n",
        "\nQUIT",          "USER a\0"s,        "PASS \r\nSITE EXEC x\r\n",
    };
    for (const std::string& command : refused) {
        EXPECT_EQ(ftpCommandLine(command), std::nullopt) << '"' << command << '"';
        EXPECT_FALSE(isSafeFtpArgument(command)) << '"' << command << '"';
    }
    // Bytes above 0x7F and blanks are allowed in an argument. So is the empty string, which
    // isSafeRemoteName() refuses, so the two checks cannot stand in for each other.
    EXPECT_TRUE(isSafeFtpArgument("my file \xc4\x8d.txt"));
    EXPECT_TRUE(isSafeFtpArgument(""));
}

// Both parsers return a port and nothing else, so an address named by the server cannot reach the
// caller through them. Port 0 and anything unreadable give nullopt.
TEST(FtpCommands, PassiveRepliesGiveOnlyTheirPort)
{
    const std::pair<std::string, std::optional<std::uint16_t>> epsv[] = {
        {"229 Entering Extended Passive Mode (|||6446|)\r\n", 6446},
        {"229 EPSV ok (!!!65535!)\r\n", 65535},
        {"229 (|||1|)", 1},
        {"229 Entering Extended Passive Mode (|1|203.0.113.99|6446|)\r\n", std::nullopt},
        {"229 (|||0|)", std::nullopt},
        {"229 (|||65536|)", std::nullopt},
        {"229 (|||64x|)", std::nullopt},
        {"229 (||6446|)", std::nullopt},
        {"229 (|||6446)", std::nullopt},
        {"229 no parentheses |||6446|", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [reply, port] : epsv)
        EXPECT_EQ(ftpEpsvPort(reply), port) << reply;

    // The port is the fifth number times 256 plus the sixth: 4,1 gives 4 * 256 + 1 = 1025, and
    // 0,21 gives 21. All six numbers must be present and fit a byte, so 256 in the last place and
    // 1920 in the first are both refused, the latter even though the address is not used.
    const std::pair<std::string, std::optional<std::uint16_t>> pasv[] = {
        {"227 Entering Passive Mode (192,0,2,10,4,1).\r\n", 1025},
        {"227 Entering Passive Mode (198,51,100,7,255,255)\r\n", 65535},
        // Without parentheses, as some servers write it; the address named is of no concern.
        {"227 Entering Passive Mode 203,0,113,99,0,21\r\n", 21},
        {"227 =10,0,0,1,200,10", 200 * 256 + 10},
        {"227 Entering Passive Mode (192,0,2,10,4)\r\n", std::nullopt},
        {"227 Entering Passive Mode (192,0,2,10,4,256)\r\n", std::nullopt},
        {"227 Entering Passive Mode (192,0,2,10,0,0)\r\n", std::nullopt},
        {"227 Entering Passive Mode (1920,0,2,10,4,1)\r\n", std::nullopt},
        {"227 nothing here\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [reply, port] : pasv)
        EXPECT_EQ(ftpPasvPort(reply), port) << reply;
}

// PORT splits the port into high and low byte: 1025 becomes 4,1. The pair 255 and 256 marks the
// step from 0,255 to 1,0, where swapped or wrongly divided bytes would show. Port 0 is formatted
// like any other, so callers have to pass the port really bound.
TEST(FtpCommands, PortGivesAddressAndPortAsCommaSeparatedBytes)
{
    EXPECT_EQ(ftpPortCommand("192.0.2.10", 1025), "PORT 192,0,2,10,4,1");
    EXPECT_EQ(ftpPortCommand("203.0.113.10", 0), "PORT 203,0,113,10,0,0");
    EXPECT_EQ(ftpPortCommand("203.0.113.10", 255), "PORT 203,0,113,10,0,255");
    // RFC 2428: protocol 2 for IPv6, the address in its text form, the port in decimal.
    EXPECT_EQ(ftpEprtCommand("2001:db8:1::10", 1025), "EPRT |2|2001:db8:1::10|1025|");
    EXPECT_EQ(ftpEprtCommand("::1", 65535), "EPRT |2|::1|65535|");
    EXPECT_EQ(ftpPortCommand("203.0.113.10", 256), "PORT 203,0,113,10,1,0");
    EXPECT_EQ(ftpPortCommand("127.0.0.1", 65535), "PORT 127,0,0,1,255,255");
}

TEST(FtpCommands, TypeCarriesTheLetter)
{
    EXPECT_EQ(ftpTypeCommand('A'), "TYPE A");
    EXPECT_EQ(ftpTypeCommand('I'), "TYPE I");
}

// An empty result means either an empty path or a reply without two quotes; a caller cannot tell
// the two apart. The reply code is not what decides, only the quotes are.
TEST(FtpCommands, PathOfAPwdReplyIsBetweenTheFirstTwoDoubleQuotes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"257 \"/pub\" is current directory.\r\n", "/pub"},
        {"257 \"/\"\r\n", "/"},
        {"257 \"/my files\" is cwd\r\n", "/my files"},
        {"257 \"\" empty\r\n", ""},
        {"257 \"/a\" and \"/b\"\r\n", "/a"},
        // A quote doubled inside the path (as some servers write it) ends the path early.
        {"257 \"/say \"\"hi\"\"\"\r\n", "/say "},
        {"257 /pub is current directory.\r\n", ""},
        {"257 \"/pub is current directory.\r\n", ""},
        {"", ""},
    };
    for (const auto& [reply, path] : cases)
        EXPECT_EQ(ftpQuotedPath(reply), path) << reply;
}

// Passive needs the whole word, in upper or lower case. A null pointer, an empty value, "pasv" and
// even "passive " with a trailing blank all select active mode.
TEST(FtpSettings, OnlyPassiveChoosesPassiveMode)
{
    const std::pair<const char*, bool> cases[] = {
        {"passive", true}, {"PASSIVE", true}, {"Passive", true}, {nullptr, false}, {"", false},
        {"active", false}, {"pasv", false},   {"passive ", false},
    };
    for (const auto& [value, passive] : cases)
        EXPECT_EQ(ftpPassiveModeFrom(value), passive) << (value ? value : "(unset)");
}

TEST(FtpStatusTexts, StatusLinesStayOnOneLine)
{
    EXPECT_EQ(ftpSessionStatus("230 Login successful.\r\n", false), "230 Login successful. (active mode)");
    // Only the line break at the end of the reply is dropped before the mode is added; the one
    // between the two lines stays.
    EXPECT_EQ(ftpSessionStatus("230-Hi\r\n230 In\r\n", true), "230-Hi\r\n230 In (passive mode)");
    // The line feed in the name is shown as "?", so the refused name can be quoted without
    // breaking the message.
    EXPECT_EQ(ftpUnsafeNameStatus("uploads\nDELE x"), "Refused: the name \"uploads?DELE x\" holds a line break or NUL");
    // Each refusal has its own wording, so the user learns whether the file is missing, unreadable
    // or not a regular file.
    EXPECT_EQ(ftpUploadRefusedStatus("sub", platform::LocalFileRefusal::NotAFile),
              "Upload refused: \"sub\" is no regular file");
    EXPECT_EQ(ftpUploadRefusedStatus("gone.txt", platform::LocalFileRefusal::Missing),
              "Upload refused: \"gone.txt\" does not exist");
    EXPECT_EQ(ftpUploadRefusedStatus("locked", platform::LocalFileRefusal::Unreadable),
              "Upload refused: \"locked\" cannot be read");
    EXPECT_TRUE(isSafeRemoteName("a b.txt"));
    // An empty name is refused here because a command would go out without its operand.
    EXPECT_FALSE(isSafeRemoteName(""));
    EXPECT_FALSE(isSafeRemoteName("a\rb"));
    EXPECT_FALSE(isSafeRemoteName("a\0b"s));
}

// The sentences are compared whole, including the leading newline and the trailing blank with CR
// LF. The codes are Winsock numbers.
TEST(FtpSocketErrors, KnownCodesHaveTheirSentence)
{
    const std::pair<int, std::string> cases[] = {
        {10014, "\nCode Message - The lpSockAddrLen argument is incorrect. \r\n"},
        {10022, "\nCode Message - The socket is already bound to an address. \r\n"},
        {10047, "\nCode Message - Addresses in the specified family cannot be used with this socket. \r\n"},
        {10055, "\nCode Message - No buffer space is available. The socket cannot be connected. \r\n"},
        {10060, "\nCode Message - The attempt to connect timed out without establishing a connection. \r\n"},
        {10061, "\nCode Message - The attempt to connect was forcefully rejected. \r\n"},
        {11001, "\nCode Message - No such host is known. \r\n"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_EQ(ftpSocketErrorText(code), message) << code;
}

// Code 0 gives an empty text, which callers can append without a check. The fallback has neither
// the leading newline nor the trailing CR LF of the known sentences.
TEST(FtpSocketErrors, NoErrorShowsNothingAndOthersShowTheirNumber)
{
    EXPECT_EQ(ftpSocketErrorText(0), "");
    // Codes next to known ones, and errors without a sentence of their own.
    EXPECT_EQ(ftpSocketErrorText(10065), "Code Message - Connect error: 10065");
    // 10013 and 10062 sit right beside the known 10014 and 10061, which shows that codes are
    // matched singly and not by range.
    EXPECT_EQ(ftpSocketErrorText(10013), "Code Message - Connect error: 10013");
    EXPECT_EQ(ftpSocketErrorText(10062), "Code Message - Connect error: 10062");
    EXPECT_EQ(ftpSocketErrorText(111), "Code Message - Connect error: 111");
    EXPECT_EQ(ftpSocketErrorText(-1), "Code Message - Connect error: -1");
}

// Sizes are divided by 1024 and rounded down: 2047 shows "1 K", and anything under 1024 shows a
// single blank instead of "0 K". The largest 64-bit value is included because rounding by adding
// 1023 first would overflow there.
TEST(LocalListingText, SizeShowsWholeKibibytes)
{
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, " "},        {1023, " "},     {1024, "1 K"},
        {2047, "1 K"},   {2048, "2 K"},   {3071, "2 K"},
        {5ull << 30, "5242880 K"},
        {std::numeric_limits<std::uint64_t>::max(), "18014398509481983 K"},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(localSizeText(size), text) << size;
}

// Up to 30 characters are shown whole. Longer paths become "..." plus their last 27 characters,
// again 30 in total: of 31 characters the first 4 go, of 40 the first 13. The end is kept because
// it names the current folder.
TEST(LocalListingText, LabelShortensLongDirectoriesToTheirEnd)
{
    const std::string thirty = "/home/user/documents/abcdefgh/"; // 30 characters
    ASSERT_EQ(thirty.size(), 30u);
    const std::string thirtyOne = thirty + "x";
    const std::string forty = "/home/user/documents/reports/2003/march/"; // 40 characters
    ASSERT_EQ(forty.size(), 40u);

    EXPECT_EQ(localDirectoryLabel("/"), "Local:/");
    EXPECT_EQ(localDirectoryLabel(""), "Local:");
    EXPECT_EQ(localDirectoryLabel(thirty), "Local:" + thirty);
    EXPECT_EQ(localDirectoryLabel(thirtyOne), "Local:..." + thirtyOne.substr(4));
    EXPECT_EQ(localDirectoryLabel(forty), "Local:...cuments/reports/2003/march/");
}

// The parent is found by dropping one trailing "/" and cutting behind the last "/" that remains:
// "/a/b/" becomes "/a/b" and then "/a/". "/a//" loses one slash and is then already cut at "/a/".
TEST(LocalListingText, ParentAndChildDirectories)
{
    const std::pair<std::string, std::string> parents[] = {
        {"/a/b/", "/a/"}, {"/a/", "/"}, {"/a", "/"}, {"/a/b", "/a/"},
        // The root has nowhere further up to go.
        {"/", "/"}, {"", "/"},
        // Only one trailing "/" is dropped.
        {"/a//", "/a/"},
    };
    for (const auto& [directory, parent] : parents)
        EXPECT_EQ(parentLocalDirectory(directory), parent) << directory;

    // A "/" is put between directory and name only where it is missing, and the result ends in
    // one, so results can be passed back in to walk further down.
    EXPECT_EQ(childLocalDirectory("/", "home"), "/home/");
    EXPECT_EQ(childLocalDirectory("/home/", "user"), "/home/user/");
    EXPECT_EQ(childLocalDirectory("/home", "user"), "/home/user/");
    EXPECT_EQ(childLocalDirectory("/home/", "my files"), "/home/my files/");
    // Going down and up again must return to the same text, or the folder walk would drift.
    EXPECT_EQ(parentLocalDirectory(childLocalDirectory("/home/", "user")), "/home/");
}

// A server's listing supplies these names, and each is to name one entry directly in the local
// folder. So "/" is refused anywhere, even at the end, while "." and ".." are refused only as
// whole names: "..hidden" and "..." pass. A backslash is an ordinary character in a POSIX file
// name. NUL is refused because system calls would end the name there.
TEST(LocalListingText, ServerNamesStayInsideTheLocalFolder)
{
    const std::pair<std::string, bool> cases[] = {
        {"readme.txt", true},   {"my file", true},   {"..hidden", true},   {"...", true},
        {"a\\b", true},         {"-> target", true}, {"", false},          {".", false},
        {"..", false},          {"../etc", false},   {"/etc/passwd", false}, {"a/b", false},
        {"dir/", false},        {"a\0b"s, false},    {"\0"s, false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(isSafeDownloadName(name), safe) << '"' << name << '"';
}

} // namespace
