// Host texts resolved by the system's resolver inside the lab, whose hosts file gives every host
// a dual-stack name and an IPv6-only one.
#include "device/shell/net/HostResolution.h"
#include "tests/lab/LabGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Resolves a table of host texts with resolveHostAddress through the system's resolver and
// compares each result as text, then checks that resolveHost still answers with IPv4 addresses
// alone.
TEST(HostResolutionInLab, DualStackNamesKeepTheirIPv4AddressAndIPv6OnlyNamesGiveTheirIPv6One)
{
    SONDEL_REQUIRE_LAB();
    // An empty address means that the text must not resolve; why is only printed when a case
    // fails.
    struct Case {
        std::string text;
        std::optional<std::string> address;
        const char* why;
    };
    const Case cases[] = {
        {lab::kFarName, lab::kFarAddress, "a dual-stack name gives its IPv4 address, as before"},
        {lab::kHost1Name, lab::kHost1Address, "on the client link too"},
        {lab::kFarName6, lab::kFarAddress6, "an IPv6-only name gives its IPv6 address"},
        {lab::kGatewayName6, lab::kGatewayAddress6, "the gateway's"},
        {lab::kFarAddress, lab::kFarAddress, "dotted text"},
        {std::string("[") + lab::kFarAddress6 + "]", lab::kFarAddress6, "a bracketed literal"},
        {"2001:DB8:3:0::10", lab::kFarAddress6, "a literal shown in its short form"},
        {"fe80::ff:fe00:a%eth0", "fe80::ff:fe00:a%eth0", "a link-local literal keeps its zone"},
        {"lab-nowhere-v6", std::nullopt, "a name of neither family"},
    };
    const SystemHostResolver system;
    for (const Case& c : cases) {
        const auto address = resolveHostAddress(c.text, system);
        // Comparing optionals lets a failed lookup match an expected nullopt, and an unexpected
        // failure is reported without dereferencing an empty result. The match is on exact text,
        // so 2001:DB8:3:0::10 passes only if text() gives the same spelling as kFarAddress6.
        EXPECT_EQ(address ? std::optional(address->text()) : std::nullopt, c.address) << c.text << ": " << c.why;
    }
    // What worked before stays exactly as it was.
    EXPECT_EQ(platform::formatDotted(resolveHost(lab::kFarName, system)), lab::kFarAddress);
    // The same name gave its IPv6 address through resolveHostAddress above; resolveHost has no
    // IPv4 address to return for it and reports kInvalidAddress.
    EXPECT_EQ(resolveHost(lab::kFarName6, system), kInvalidAddress);
}
