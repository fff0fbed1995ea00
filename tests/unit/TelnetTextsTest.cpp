#include "device/sessions/TelnetTexts.h"
#include "device/shell/HostResolution.h"
#include "device/shell/LeadingNumber.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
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

class AskedResolver final : public HostResolver {
public:
    std::map<std::string, std::uint32_t> addresses;
    mutable std::vector<std::string> asked;

    std::optional<std::uint32_t> firstIPv4(const std::string& name) const override
    {
        asked.push_back(name);
        const auto found = addresses.find(name);
        return found == addresses.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::string> nameOf(std::uint32_t) const override { return std::nullopt; }
};

std::uint32_t ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t octets[4] = {a, b, c, d};
    std::uint32_t value;
    std::memcpy(&value, octets, sizeof value);
    return value;
}

TEST(TelnetTexts, DottedHostIsTakenWithoutAskingTheResolver)
{
    AskedResolver resolver;
    EXPECT_EQ(telnetTargetAddress("203.0.113.10", resolver), ipv4(203, 0, 113, 10));
    EXPECT_TRUE(resolver.asked.empty());
}

TEST(TelnetTexts, NamesGoToTheResolver)
{
    AskedResolver resolver;
    resolver.addresses["lab-far"] = ipv4(203, 0, 113, 10);
    EXPECT_EQ(telnetTargetAddress("lab-far", resolver), ipv4(203, 0, 113, 10));
    EXPECT_EQ(telnetTargetAddress("nowhere", resolver), std::nullopt);
    EXPECT_EQ(resolver.asked, (std::vector<std::string>{"lab-far", "nowhere"}));
}

} // namespace
