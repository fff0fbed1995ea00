/*
 * Checks how host text becomes an address and how an address becomes a name, mostly against a
 * FakeResolver that answers from its own tables and records what it was asked. resolveHost gives
 * an IPv4 address or kInvalidAddress, resolveHostAddress adds IPv6 literals and IPv6 names on top
 * of it, and ReverseLookup writes a name or a reason into the caller's buffer. The recorded
 * questions matter as much as the results, since they show the order of the steps and which inputs
 * reach no resolver. The resolver in use is shared by the process, so the test that replaces it
 * also puts the system's back. The last test uses the system's own resolver on loopback and
 * numeric text.
 */
#include "device/shell/net/HostResolution.h"

#include "tests/support/FakeResolver.h"
#include "tests/support/Ipv4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Knows a few lab names.
void addLabNames(FakeResolver& resolver)
{
    resolver.addresses = {
        {"router.lab", ipv4(203, 0, 113, 1)},
        {"192.0.2.5", ipv4(198, 51, 100, 5)}, // a name that looks like an address
        {"broadcast.lab", 0xFFFFFFFFu},
    };
    // Names of 63 and 64 characters sit on either side of the limit of a 64-byte buffer, which
    // needs one byte for the terminator.
    resolver.names = {
        {ipv4(192, 0, 2, 1), "gw.lab"},
        {ipv4(192, 0, 2, 2), std::string(63, 'n')},
        {ipv4(192, 0, 2, 3), std::string(64, 'n')},
    };
}

} // namespace

TEST(ResolveHost, ResolverFirstThenTheTextAsDottedAddress)
{
    struct Case {
        const char* text;
        std::uint32_t address;
        const char* why;
    };
    // Two rows reach all ones by different ways, one by reading the text and one by the resolver's
    // answer. Both have to end as kInvalidAddress, because a caller could not tell that address
    // from a failure.
    const Case cases[] = {
        {"router.lab", ipv4(203, 0, 113, 1), "a name the resolver knows"},
        {"192.0.2.5", ipv4(198, 51, 100, 5), "the resolver is asked before the text is read"},
        {"198.51.100.7", ipv4(198, 51, 100, 7), "dotted text the resolver does not know"},
        {"127.1", ipv4(127, 0, 0, 1), "short dotted forms as inet_addr reads them"},
        {"192.0.2.256", kInvalidAddress, "an octet above 255"},
        {"255.255.255.255", kInvalidAddress, "all ones cannot be told from an error"},
        {"broadcast.lab", kInvalidAddress, "an all-ones answer is as invalid"},
        {"no.such.lab", kInvalidAddress, "neither a known name nor dotted text"},
        {"", kInvalidAddress, "nothing"},
    };
    for (const auto& c : cases) {
        // A new resolver for each row, so that askedNames holds the questions of this row alone.
        FakeResolver resolver(FakeResolver::Install::No);
        addLabNames(resolver);
        EXPECT_EQ(resolveHost(c.text, resolver), c.address) << c.text << ": " << c.why;
        // Exactly one question is expected whatever the text, even for dotted or empty text:
        // reading the text as an address comes after the resolver and does not replace it.
        EXPECT_EQ(resolver.askedNames, std::vector<std::string>{c.text}) << c.text;
    }
}

// The limit counts bytes, not characters. After 254 bytes of 'c' the two-byte character would fill
// bytes 255 and 256; cutting at 255 would leave half of it, so the name ends at 254.
TEST(ResolveHost, HostTextIsNarrowedTo255Bytes)
{
    FakeResolver resolver(FakeResolver::Install::No);
    addLabNames(resolver);
    // The results are not looked at: none of these names is known, and the test is about the text
    // that reaches the resolver.
    resolveHost(std::string(300, 'a'), resolver);
    resolveHost(std::string(255, 'b'), resolver);
    // A two-byte character across the limit is left out whole.
    resolveHost(std::string(254, 'c') + "\xC3\xA9" + "dd", resolver);
    ASSERT_EQ(resolver.askedNames.size(), 3u);
    EXPECT_EQ(resolver.askedNames[0], std::string(255, 'a'));
    EXPECT_EQ(resolver.askedNames[1], std::string(255, 'b'));
    EXPECT_EQ(resolver.askedNames[2], std::string(254, 'c'));
}

TEST(ResolveHost, ANameCutAt255BytesIsResolvedAsCut)
{
    FakeResolver resolver(FakeResolver::Install::No);
    addLabNames(resolver);
    // Only the 255-byte name is known. The 400-byte text finds it because the cut is made before
    // the question, and a long name is not refused for its length.
    resolver.addresses[std::string(255, 'h')] = ipv4(192, 0, 2, 9);
    EXPECT_EQ(resolveHost(std::string(400, 'h'), resolver), ipv4(192, 0, 2, 9));
}

TEST(ProbedHostText, DottedTextIsCutWhereTheAddressReaderStops)
{
    const struct {
        const char* text;
        const char* probed;
        const char* why;
    } cases[] = {
        {"192.0.2.1 x", "192.0.2.1", "the reader ends the address at the blank"},
        {"127.0.0.1\tand more", "127.0.0.1", "any white space"},
        {"127.1 x", "127.1", "a short form, as it was typed"},
        {"192.0.2.1", "192.0.2.1", "nothing to cut"},
        {"lab-host1 x", "lab-host1 x", "a name is no address: the text stays, and resolves to nothing"},
        {" 192.0.2.1", " 192.0.2.1", "a leading blank is no address either"},
        {"192.0.2.256 x", "192.0.2.256 x", "an octet above 255 is no address"},
        {"", "", "nothing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probedHostText(c.text), c.probed) << '"' << c.text << "\": " << c.why;
    // What is probed is what the whole text gave.
    FakeResolver resolver(FakeResolver::Install::No);
    // This resolver knows no names, so both calls fall through to the address reader. Both must
    // give the same address, otherwise the host shown and the host probed could differ.
    EXPECT_EQ(resolveHost(probedHostText("192.0.2.1 x"), resolver), resolveHost("192.0.2.1 x", resolver));
}

TEST(ResolveHostAddress, LiteralsAsTypedThenIPv4ThenIPv6)
{
    struct Case {
        const char* text;
        std::optional<std::string> address; // as shown
        std::vector<std::string> asked;
        const char* why;
    };
    // The asked column shows the path taken. No entry means the text was read as a literal first,
    // one entry means the IPv4 lookup was enough, and the same name twice means an IPv6 lookup
    // followed the IPv4 one.
    const Case cases[] = {
        {"router.lab", "203.0.113.1", {"router.lab"}, "an IPv4 name as today"},
        {"dual.lab", "192.0.2.7", {"dual.lab"}, "a dual-stack name gives its first IPv4 address"},
        {"v6only.lab", "2001:db8:2::10", {"v6only.lab", "v6only.lab"}, "no IPv4: the first IPv6 address"},
        {"198.51.100.7", "198.51.100.7", {"198.51.100.7"}, "dotted text as today"},
        {"2001:db8::1", "2001:db8::1", {}, "an IPv6 literal, asking no one"},
        {"[2001:DB8:0::1]", "2001:db8::1", {}, "bracketed, shown in RFC 5952 form"},
        {"fe80::1%eth0", "fe80::1%eth0", {}, "the zone is kept"},
        {"::ffff:192.0.2.9", "192.0.2.9", {}, "IPv4-mapped is the IPv4 address"},
        {"no.such.lab", std::nullopt, {"no.such.lab", "no.such.lab"}, "neither family"},
        {"2001:db8::1::2", std::nullopt, {"2001:db8::1::2", "2001:db8::1::2"}, "no literal, no name"},
    };
    for (const auto& c : cases) {
        FakeResolver resolver(FakeResolver::Install::No);
        addLabNames(resolver);
        // The names have two addresses of a family so that a row can tell the first from a later
        // one, and dual.lab has an IPv6 address as well, which must lose to IPv4.
        resolver.addEntry("dual.lab", "dual.lab", {"192.0.2.7", "192.0.2.8"});
        resolver.addIPv6("dual.lab", "2001:db8:1::7");
        resolver.addIPv6("v6only.lab", "2001:db8:2::10");
        resolver.addIPv6("v6only.lab", "2001:db8:2::11");
        const auto address = resolveHostAddress(c.text, resolver);
        // Compared as text, so that one table can hold both families and the zone; no address
        // stays nullopt instead of becoming an empty text.
        EXPECT_EQ(address ? std::optional(address->text()) : std::nullopt, c.address) << c.text << ": " << c.why;
        EXPECT_EQ(resolver.askedNames, c.asked) << c.text << ": " << c.why;
    }
}

TEST(ResolveHostAddress, IPv4ResultsAreThoseOfResolveHost)
{
    const char* texts[] = {"router.lab", "192.0.2.5", "127.1", "192.0.2.256", "255.255.255.255", "broadcast.lab", ""};
    for (const char* text : texts) {
        FakeResolver resolver(FakeResolver::Install::No);
        addLabNames(resolver);
        // The expected value comes from resolveHost itself and not from a constant, so the two
        // functions are held together even if the rules for IPv4 text change. An invalid address
        // on one side must be an empty optional on the other.
        const std::uint32_t expected = resolveHost(text, resolver);
        const auto address = resolveHostAddress(text, resolver);
        if (expected == kInvalidAddress) {
            EXPECT_FALSE(address.has_value()) << text;
        } else {
            ASSERT_TRUE(address.has_value()) << text;
            EXPECT_EQ(*address, HostAddress::ipv4(expected)) << text;
        }
    }
}

TEST(ResolveHostAddress, ALiteralIsReadFromTheNarrowedText)
{
    FakeResolver resolver(FakeResolver::Install::No);
    // The address has 11 characters, so after narrowing to 255 bytes 244 blanks still follow it.
    // Narrowing does not trim, and the parser refuses trailing white space.
    const auto address = resolveHostAddress("2001:db8::5" + std::string(300, ' '), resolver);
    EXPECT_FALSE(address.has_value()) << "white space after an address is no address";
}

namespace {

// One call of ReverseLookup and what it leaves behind. The result is 1 only when the whole name
// was written; with 0 the text is a reason, or empty when the address is valid but has no name.
struct LookupCase {
    const char* dotted;
    std::size_t capacity;
    std::string text;
    int result;
    const char* why;
};

} // namespace

TEST(ReverseLookup, WritesTheNameOrTheReason)
{
    // Capacity includes the terminator. "gw.lab" has 6 characters and needs 7 bytes; with 6 the
    // call fails, and its reason, "buffer too small", is itself cut to 5 characters and a
    // terminator.
    const LookupCase cases[] = {
        {"192.0.2.1", 64, "gw.lab", 1, "known address"},
        {"0.0.0.0", 64, "unable to resolve", 0, "the zero address"},
        {"0", 64, "unable to resolve", 0, "zero in short form"},
        {"255.255.255.255", 64, "unable to resolve", 0, "all ones"},
        {"192.0.2.300", 64, "unable to resolve", 0, "an octet above 255"},
        {"gw.lab", 64, "unable to resolve", 0, "names are not dotted text"},
        {"198.51.100.9", 64, "", 0, "the resolver knows no name"},
        {"192.0.2.2", 64, std::string(63, 'n'), 1, "name and terminator fill the buffer exactly"},
        {"192.0.2.3", 64, "buffer too small", 0, "one byte short"},
        {"192.0.2.1", 7, "gw.lab", 1, "just fits"},
        {"192.0.2.1", 6, "buffe", 0, "the reason is cut to fit as well"},
        {"0.0.0.0", 8, "unable ", 0, "so is this one"},
        {"198.51.100.9", 1, "", 0, "an empty text needs one byte"},
    };
    for (const auto& c : cases) {
        FakeResolver resolver(FakeResolver::Install::No);
        addLabNames(resolver);
        // Filled with a visible character, so that a missing or late terminator shows up in the
        // compared text.
        std::vector<char> buffer(c.capacity, '#');
        EXPECT_EQ(ReverseLookup(c.dotted, buffer.data(), buffer.size(), resolver), c.result) << c.dotted << ": " << c.why;
        EXPECT_EQ(std::string(buffer.data()), c.text) << c.dotted << ": " << c.why;
    }
}

TEST(ReverseLookup, IPv6AddressesAreLookedUpAsIPv6)
{
    FakeResolver resolver(FakeResolver::Install::No);
    // The fake's IPv6 names are keyed by the 16 bytes, so "2001:DB8:1:0::1" finds the entry stored
    // for "2001:db8:1::1".
    resolver.names6[parseIPv6Literal("2001:db8:1::1")->ipv6Bytes()] = "lab-gw-v6";
    resolver.names6[parseIPv6Literal("2001:db8:1::2")->ipv6Bytes()] = std::string(64, 'n');
    const LookupCase cases[] = {
        {"2001:db8:1::1", 64, "lab-gw-v6", 1, "a known address"},
        {"2001:DB8:1:0::1", 64, "lab-gw-v6", 1, "in any text form"},
        {"2001:db8:1::9", 64, "", 0, "the resolver knows no name"},
        {"2001:db8:1::2", 64, "buffer too small", 0, "a name too long for the buffer"},
        {"::", 64, "unable to resolve", 0, "the unspecified address"},
        {"2001:db8::1::2", 64, "unable to resolve", 0, "no address"},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer(c.capacity, '#');
        EXPECT_EQ(ReverseLookup(c.dotted, buffer.data(), buffer.size(), resolver), c.result) << c.dotted << ": " << c.why;
        EXPECT_EQ(std::string(buffer.data()), c.text) << c.dotted << ": " << c.why;
    }
    EXPECT_TRUE(resolver.askedAddresses.empty()) << "no IPv4 lookup for an IPv6 address";
}

TEST(ReverseLookup, InvalidAddressesAreNotAskedFor)
{
    FakeResolver resolver(FakeResolver::Install::No);
    addLabNames(resolver);
    char buffer[32];
    // Zero, unreadable text and a null pointer are all turned away before the resolver is reached,
    // with the same reason in the buffer.
    ReverseLookup("0.0.0.0", buffer, sizeof buffer, resolver);
    ReverseLookup("not an address", buffer, sizeof buffer, resolver);
    ReverseLookup(nullptr, buffer, sizeof buffer, resolver);
    EXPECT_STREQ(buffer, "unable to resolve");
    EXPECT_TRUE(resolver.askedAddresses.empty());

    // The counterpart to the calls above: a valid address is recorded, so the empty list before it
    // does mean that nothing was asked.
    ReverseLookup("192.0.2.1", buffer, sizeof buffer, resolver);
    EXPECT_EQ(resolver.askedAddresses, std::vector<std::uint32_t>{ipv4(192, 0, 2, 1)});
}

// Runs each kind of outcome at each capacity from 0 to 24. The longest reason, "unable to
// resolve", needs 18 bytes, so the range covers cut texts as well as complete ones.
TEST(ReverseLookup, NeverWritesBeyondTheCapacity)
{
    constexpr char kGuard = '\x5A';
    constexpr std::size_t kGuardBytes = 16;
    const char* addresses[] = {"0.0.0.0", "bad", "198.51.100.9", "192.0.2.1", "192.0.2.3"};
    FakeResolver resolver(FakeResolver::Install::No);
    addLabNames(resolver);
    for (const char* dotted : addresses) {
        for (std::size_t capacity = 0; capacity <= 24; ++capacity) {
            // The guard bytes follow directly after the stated capacity, so a write past the end
            // changes one of them. They also give capacity 0 a valid pointer, and at that capacity
            // not even a terminator may be written.
            std::vector<char> buffer(capacity + kGuardBytes, kGuard);
            const int result = ReverseLookup(dotted, buffer.data(), capacity, resolver);
            for (std::size_t i = capacity; i < buffer.size(); ++i)
                ASSERT_EQ(buffer[i], kGuard) << dotted << " capacity " << capacity << " byte " << i;
            if (capacity > 0) {
                // The search stops at the capacity, so a terminator further on would not count.
                const auto terminator = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(capacity), '\0');
                EXPECT_NE(terminator, buffer.begin() + static_cast<std::ptrdiff_t>(capacity))
                    << dotted << " capacity " << capacity << ": the text is terminated inside the buffer";
            }
            EXPECT_EQ(result, std::string(dotted) == "192.0.2.1" && capacity >= 7 ? 1 : 0) << dotted << " " << capacity;
        }
    }
}

TEST(HostResolverInUse, CanBeReplacedAndRestored)
{
    FakeResolver resolver(FakeResolver::Install::No);
    addLabNames(resolver);
    // The pointer goes to a local object, so the reset below has to run before this test ends. The
    // checks in between are EXPECTs, which let the test carry on to it after a failure.
    setHostResolver(&resolver);
    EXPECT_EQ(&hostResolver(), &resolver);
    // Without a resolver argument the functions take the one in use, which is what this call and
    // the lookup below depend on.
    EXPECT_EQ(resolveHost("router.lab"), ipv4(203, 0, 113, 1));
    char buffer[16];
    EXPECT_EQ(ReverseLookup("192.0.2.1", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "gw.lab");
    setHostResolver(nullptr);
    EXPECT_NE(dynamic_cast<const SystemHostResolver*>(&hostResolver()), nullptr);
}

// The system's own resolver, with only what /etc/hosts and numeric parsing answer: no DNS.
TEST(SystemHostResolver, LoopbackAndDottedAddresses)
{
    const SystemHostResolver system;
    EXPECT_EQ(resolveHost("localhost", system), ipv4(127, 0, 0, 1));
    EXPECT_EQ(resolveHost("127.0.0.1", system), ipv4(127, 0, 0, 1));
    EXPECT_EQ(resolveHost("192.0.2.33", system), ipv4(192, 0, 2, 33));

    char buffer[256];
    EXPECT_EQ(ReverseLookup("127.0.0.1", buffer, sizeof buffer, system), 1);
    EXPECT_GT(std::strlen(buffer), 0u);
    EXPECT_EQ(ReverseLookup("0.0.0.0", buffer, sizeof buffer, system), 0);
    EXPECT_STREQ(buffer, "unable to resolve");

    EXPECT_EQ(resolveHostAddress("::1", system), HostAddress::ipv6(parseIPv6Literal("::1")->ipv6Bytes()));
    // Many systems list localhost for ::1 too; the IPv4 address is expected because that family is
    // tried first.
    EXPECT_EQ(resolveHostAddress("localhost", system), HostAddress::ipv4(ipv4(127, 0, 0, 1)));
}
