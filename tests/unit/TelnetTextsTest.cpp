#include "device/sessions/telnet/TelnetTexts.h"
#include "device/shell/net/HostResolution.h"
#include "common/text/LeadingNumber.h"

#include "tests/support/FakeResolver.h"
#include "tests/support/Ipv4.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(TelnetTexts, StatusLine)
{
    EXPECT_EQ(telnetStatusText(kTelnetDisconnected, "lab-far", 23), "disconnected");
    EXPECT_EQ(telnetStatusText(kTelnetConnecting, "lab-far", 23), "lab-far:23 connecting...");
    EXPECT_EQ(telnetStatusText(kTelnetConnected, "203.0.113.10", 2323), "203.0.113.10:2323 connected");
    EXPECT_EQ(telnetStatusText(kTelnetConnecting, "h", 0), "h:0 connecting...");
}

TEST(TelnetTexts, LeadingDecimalNumberOfAPortText)
{
    const std::pair<const char*, int> cases[] = {
        {"23", 23},     {"", 0},           {"  23", 23},        {"23abc", 23},
        {"abc", 0},     {"-5", -5},        {"+7", 7},           {"2 3", 2},
        {"0x17", 0},    {"99999999999", INT_MAX},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(leadingInt(text), number) << '"' << text << '"';
}

TEST(TelnetTexts, DottedHostIsTakenWithoutAskingTheResolver)
{
    FakeResolver resolver(FakeResolver::Install::No);
    EXPECT_EQ(telnetTargetAddress("203.0.113.10", resolver), ipv4(203, 0, 113, 10));
    EXPECT_TRUE(resolver.askedNames.empty());
}

TEST(TelnetTexts, NamesGoToTheResolver)
{
    FakeResolver resolver(FakeResolver::Install::No);
    resolver.addresses["lab-far"] = ipv4(203, 0, 113, 10);
    EXPECT_EQ(telnetTargetAddress("lab-far", resolver), ipv4(203, 0, 113, 10));
    EXPECT_EQ(telnetTargetAddress("nowhere", resolver), std::nullopt);
    EXPECT_EQ(resolver.askedNames, (std::vector<std::string>{"lab-far", "nowhere"}));
}

} // namespace

TEST(TelnetTexts, HostsOfEitherFamily)
{
    FakeResolver resolver(FakeResolver::Install::No);
    resolver.addresses["lab-far"] = ipv4(203, 0, 113, 10);
    resolver.addIPv6("lab-far", "2001:db8:3::10");
    resolver.addIPv6("lab-far-v6", "2001:db8:3::10");
    struct Case {
        const char* host;
        std::optional<std::string> address;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"2001:db8:3::10", "2001:db8:3::10", {}},
        {"[2001:db8:3::10]", "2001:db8:3::10", {}},
        {"fe80::1%eth0", "fe80::1%eth0", {}},
        {"::ffff:203.0.113.10", "203.0.113.10", {}},
        {"203.0.113.10", "203.0.113.10", {}},
        {"lab-far", "203.0.113.10", {"lab-far"}},
        {"lab-far-v6", "2001:db8:3::10", {"lab-far-v6", "lab-far-v6"}},
        {"nowhere", std::nullopt, {"nowhere", "nowhere"}},
    };
    for (const Case& c : cases) {
        resolver.askedNames.clear();
        const auto address = telnetTargetHostAddress(c.host, resolver);
        EXPECT_EQ(address ? std::optional(address->text()) : std::nullopt, c.address) << c.host;
        EXPECT_EQ(resolver.askedNames, c.asked) << c.host;
    }
}
