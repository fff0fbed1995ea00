/*
 * Checks host address text in both directions: parseIPv6Literal turns text into 16 bytes and a
 * zone, formatIPv6 and HostAddress::text turn addresses back into text, and mappedIPv4 picks out
 * the IPv4 address inside a mapped IPv6 one. The parsing and formatting tests run over tables
 * whose last column names the rule a row stands for and is printed on failure. The tests share no
 * state and can run in any order. The formatting and mapping tests also call the parser, to read a
 * result back or to build an input, so a change in the parser can make them fail as well.
 */
#include "device/shell/net/HostAddress.h"

#include "tests/support/Ipv4.h"
#include "tests/support/Ipv6.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

TEST(IPv6Literal, ReadsEveryTextForm)
{
    struct Case {
        const char* text;
        Ipv6Bytes bytes;
        const char* zone;
        const char* why;
    };
    const Case cases[] = {
        {"2001:db8::1", ipv6Groups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "", "compressed"},
        {"2001:0db8:0000:0000:0000:0000:0000:0001", ipv6Groups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "", "full"},
        {"2001:DB8:0:0:0:0:0:1", ipv6Groups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "", "upper case, no leading zeros"},
        {"[2001:db8::1]", ipv6Groups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "", "bracketed"},
        {"fe80::1%eth0", ipv6Groups({0xfe80, 0, 0, 0, 0, 0, 0, 1}), "eth0", "link-local with a zone"},
        {"[fe80::1%eth0]", ipv6Groups({0xfe80, 0, 0, 0, 0, 0, 0, 1}), "eth0", "bracketed, zone inside"},
        {"fe80::a:b%2", ipv6Groups({0xfe80, 0, 0, 0, 0, 0, 0xa, 0xb}), "2", "an interface number as zone"},
        {"::", ipv6Groups({0, 0, 0, 0, 0, 0, 0, 0}), "", "the unspecified address"},
        {"::1", ipv6Groups({0, 0, 0, 0, 0, 0, 0, 1}), "", "loopback"},
        {"1::", ipv6Groups({1, 0, 0, 0, 0, 0, 0, 0}), "", "the gap at the end"},
        {"1:2:3:4:5:6:7::", ipv6Groups({1, 2, 3, 4, 5, 6, 7, 0}), "", "the gap standing for one group"},
        {"::ffff:192.0.2.1", ipv6Groups({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}), "", "IPv4-mapped, dotted tail"},
        {"::ffff:c000:201", ipv6Groups({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}), "", "IPv4-mapped in hex"},
        {"64:ff9b::198.51.100.7", ipv6Groups({0x64, 0xff9b, 0, 0, 0, 0, 0xc633, 0x6407}), "", "a dotted tail after a gap"},
        {"1:2:3:4:5:6:203.0.113.9", ipv6Groups({1, 2, 3, 4, 5, 6, 0xcb00, 0x7109}), "", "a dotted tail, no gap"},
    };
    for (const auto& c : cases) {
        const auto address = parseIPv6Literal(c.text);
        // Has to be an ASSERT: the lines below dereference the optional, which a refused text
        // leaves empty.
        ASSERT_TRUE(address.has_value()) << c.text << ": " << c.why;
        EXPECT_TRUE(address->isIPv6()) << c.text;
        EXPECT_EQ(address->ipv6Bytes(), c.bytes) << c.text << ": " << c.why;
        // The zone is kept beside the bytes, without the percent sign, and is empty when the text
        // names none.
        EXPECT_EQ(address->zone(), c.zone) << c.text << ": " << c.why;
    }
}

TEST(IPv6Literal, RefusesWhatIsNoIPv6Address)
{
    struct Case {
        const char* text;
        const char* why;
    };
    // Several rows are one step away from an accepted form. With seven groups the gap may stand
    // for the eighth, but after eight groups nothing is left for it to stand for. A dotted piece
    // counts as two groups and may only come last.
    const Case cases[] = {
        {"", "nothing"},
        {"192.0.2.1", "dotted IPv4 text"},
        {"host.lab", "a name"},
        {"2001:db8::1::2", "two gaps"},
        {":::", "a gap and a colon"},
        {"1:2:3:4:5:6:7:8:9", "nine groups"},
        {"1:2:3:4:5:6:7", "seven groups without a gap"},
        {"1:2:3:4:5:6:7:8::", "a gap with eight groups"},
        {"12345::1", "five hex digits"},
        {"2001:db8::g", "not hex"},
        {":1::2", "a lone leading colon"},
        {"1::2:", "a lone trailing colon"},
        {"[2001:db8::1", "an open bracket"},
        {"2001:db8::1]", "a closing bracket alone"},
        {"[2001:db8::1]%eth0", "the zone outside the brackets"},
        {"fe80::1%", "an empty zone"},
        {"fe80::1%eth 0", "white space in the zone"},
        {"::ffff:192.0.2.256", "an octet above 255 in the tail"},
        {"::ffff:192.0.2", "a short dotted tail"},
        {"::ffff:1.2.3.4:5", "a dotted piece before the last"},
        {"1.2.3.4::", "a dotted piece before the gap"},
        {" ::1", "leading white space"},
        {"::1 ", "trailing white space"},
    };
    // The text is printed in quotes so that a blank at either end can be seen in the failure
    // message.
    for (const auto& c : cases)
        EXPECT_FALSE(parseIPv6Literal(c.text).has_value()) << '"' << c.text << "\": " << c.why;
}

TEST(IPv6Text, IsTheRfc5952Form)
{
    struct Case {
        Ipv6Bytes bytes;
        const char* text;
        const char* why;
    };
    // In the second row groups 3 and 4 and groups 6 and 7 are both zero runs of two, and the first
    // is shortened. In the third a single zero comes before a run of three, and the longer run
    // wins.
    const Case cases[] = {
        {ipv6Groups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "2001:db8::1", "the zero run shortened, no leading zeros"},
        {ipv6Groups({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1", "the first of two equal runs"},
        {ipv6Groups({0x2001, 0xdb8, 0, 1, 0, 0, 0, 1}), "2001:db8:0:1::1", "the longest run, not the first"},
        {ipv6Groups({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}), "2001:db8:0:1:1:1:1:1", "one zero group is not shortened"},
        {ipv6Groups({0x2001, 0xDB8, 0xABCD, 0x12, 0, 0, 0, 0}), "2001:db8:abcd:12::", "lower case, the run at the end"},
        {ipv6Groups({0, 0, 0, 0, 0, 0, 0, 0}), "::", "all zeros"},
        {ipv6Groups({0, 0, 0, 0, 0, 0, 0, 1}), "::1", "loopback"},
        {ipv6Groups({0xfe80, 0, 0, 0, 0x200, 0x5eff, 0xfe00, 0x5301}), "fe80::200:5eff:fe00:5301", "link-local"},
        {ipv6Groups({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}), "::ffff:192.0.2.1", "IPv4-mapped with a dotted tail"},
        {ipv6Groups({1, 2, 3, 4, 5, 6, 7, 8}), "1:2:3:4:5:6:7:8", "no zero group"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIPv6(c.bytes), c.text) << c.why;
        // What is shown can be typed again.
        const auto again = parseIPv6Literal(c.text);
        ASSERT_TRUE(again.has_value()) << c.text;
        EXPECT_EQ(again->ipv6Bytes(), c.bytes) << c.text;
    }
}

TEST(HostAddressText, DottedForIPv4AndRfc5952WithTheZoneForIPv6)
{
    EXPECT_EQ(HostAddress::ipv4(ipv4(192, 0, 2, 1)).text(), "192.0.2.1");
    // Six groups are written, so the gap stands for two more zeros. The text is built from the
    // bytes, which is why brackets, case and the typed position of the gap are gone.
    EXPECT_EQ(parseIPv6Literal("[2001:DB8:0:0::0:1]")->text(), "2001:db8::1");
    EXPECT_EQ(parseIPv6Literal("FE80::0001%eth0")->text(), "fe80::1%eth0");
}

TEST(MappedIPv4, OnlyTheMappedRangeGivesAnIPv4Address)
{
    // Mapped means five zero groups and then ffff. Each address below breaks that in one place: a
    // zero sixth group, a prefix that is not zero, and fffe, which differs from ffff in one bit.
    EXPECT_EQ(mappedIPv4(parseIPv6Literal("::ffff:192.0.2.1")->ipv6Bytes()), ipv4(192, 0, 2, 1));
    EXPECT_EQ(mappedIPv4(parseIPv6Literal("::192.0.2.1")->ipv6Bytes()), std::nullopt);
    EXPECT_EQ(mappedIPv4(parseIPv6Literal("64:ff9b::192.0.2.1")->ipv6Bytes()), std::nullopt);
    EXPECT_EQ(mappedIPv4(parseIPv6Literal("::fffe:192.0.2.1")->ipv6Bytes()), std::nullopt);
}
