#include "device/info/NsLookupText.h"
#include "tests/support/FakeResolver.h"

#include <gtest/gtest.h>


namespace {

// Official names, every address of a name, and names of addresses up to the buffer's edge.
void addLabHosts(FakeResolver& resolver)
{
    resolver.addEntry("twin.lab", "twin.lab", {"192.0.2.20", "192.0.2.21"});
    resolver.addEntry("alias.lab", "real.lab", {"203.0.113.10"});
    resolver.addEntry(std::string(255, 'a'), "cut.lab", {"198.51.100.7"});
    resolver.names = {
        {platform::inetAddr("192.0.2.1"), "gw.lab"},
        {platform::inetAddr("192.0.2.2"), std::string(254, 'n')},
        {platform::inetAddr("192.0.2.3"), std::string(255, 'n')},
    };
}

} // namespace

TEST(NsLookupText, ForwardAndReverseForms)
{
    struct Case {
        std::string entered;
        std::string expected;
    };
    const Case cases[] = {
        {"twin.lab", "Name: twin.lab\nAddresses: 192.0.2.20  192.0.2.21  \nAliases: twin.lab"},
        {"alias.lab", "Name: real.lab\nAddresses: 203.0.113.10  \nAliases: alias.lab"},
        {"192.0.2.1", "Address: 192.0.2.1\nName: gw.lab"},
        {"192.0.2.9", "Address: 192.0.2.9\nName: "},
        {"0.0.0.0", "Address: 0.0.0.0\nName: unable to resolve"},
        {"255.255.255.255", "Address: 255.255.255.255\nName: unable to resolve"},
        {"", "Address: \nName: unable to resolve"},
        {"nobody.lab", "Address: nobody.lab\nName: unable to resolve"},
        {"192.0.2.2", "Address: 192.0.2.2\nName: " + std::string(254, 'n')},
        {"192.0.2.3", "Address: 192.0.2.3\nName: buffer too small"},
        // The resolver gets the first 255 bytes; the lines repeat the whole text.
        {std::string(300, 'a'), "Name: cut.lab\nAddresses: 198.51.100.7  \nAliases: " + std::string(300, 'a')},
        {std::string(300, 'b'), "Address: " + std::string(300, 'b') + "\nName: unable to resolve"},
    };
    for (const auto& c : cases) {
        FakeResolver resolver(FakeResolver::Install::No);
        addLabHosts(resolver);
        EXPECT_EQ(nsLookupText(c.entered, resolver), c.expected) << '"' << c.entered.substr(0, 40) << '"';
        for (const auto& asked : resolver.askedNames)
            EXPECT_LE(asked.size(), 255u);
    }
}

TEST(NsLookupText, IPv6AddressesAfterIPv4OnesAndIPv6TextInReverse)
{
    FakeResolver resolver(FakeResolver::Install::No);
    addLabHosts(resolver);
    platform::HostEntry dual{"dual.lab", {platform::inetAddr("192.0.2.7")}, {}};
    dual.ipv6Addresses.push_back(parseIPv6Literal("2001:db8:1::7")->ipv6Bytes());
    dual.ipv6Addresses.push_back(parseIPv6Literal("2001:DB8:1:0:0:0:0:8")->ipv6Bytes());
    resolver.entries["dual.lab"] = dual;
    resolver.entries["v6only.lab"] = platform::HostEntry{"v6only.lab", {}, {parseIPv6Literal("2001:db8::60")->ipv6Bytes()}};
    resolver.names6[parseIPv6Literal("2001:db8::50")->ipv6Bytes()] = "named.lab";
    struct Case {
        std::string entered;
        std::string expected;
    };
    const Case cases[] = {
        {"dual.lab", "Name: dual.lab\nAddresses: 192.0.2.7  2001:db8:1::7  2001:db8:1::8  \nAliases: dual.lab"},
        {"v6only.lab", "Name: v6only.lab\nAddresses: 2001:db8::60  \nAliases: v6only.lab"},
        {"2001:db8::50", "Address: 2001:db8::50\nName: named.lab"},
        {"[2001:0db8::0050]", "Address: [2001:0db8::0050]\nName: named.lab"},
        {"2001:db8::51", "Address: 2001:db8::51\nName: "},
        {"::", "Address: ::\nName: unable to resolve"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nsLookupText(c.entered, resolver), c.expected) << c.entered;
    // An IPv6 address is never looked up by name.
    EXPECT_EQ(resolver.askedNames, (std::vector<std::string>{"dual.lab", "v6only.lab"}));
}

TEST(NsLookupText, ADottedAddressIsNeverLookedUpByName)
{
    for (const char* dotted : {"192.0.2.1", "127.1", "0x7f.0.0.1", "0.0.0.0", "255.255.255.255"}) {
        FakeResolver resolver(FakeResolver::Install::No);
        addLabHosts(resolver);
        nsLookupText(dotted, resolver);
        EXPECT_TRUE(resolver.askedNames.empty()) << dotted;
    }
}

// Only a name the hosts file answers: it causes no DNS query.
TEST(SystemResolverHostEntry, OfficialNameAndAddressesFromTheHostsFile)
{
    const auto entry = platform::resolveHostEntry("localhost");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->officialName, "localhost");
    ASSERT_FALSE(entry->addresses.empty());
    EXPECT_EQ(entry->addresses.front(), platform::inetAddr("127.0.0.1"));
}

TEST(SystemResolverHostEntry, NumericTexts)
{
    struct Case {
        const char* text;
        bool numeric;
    };
    const Case cases[] = {
        {"192.0.2.5", true}, {"127.1", true},     {"0x7f.0.0.1", true}, {"255.255.255.255", true},
        {"1234", true},      {"", false},         {"lab-gw", false},    {"192.0.2.256", false},
        {"1.2.3.4.5", false}, {"192.0.2.5 ", true}, // inet_aton stops at a blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isNumericIPv4(c.text), c.numeric) << '"' << c.text << '"';
}
