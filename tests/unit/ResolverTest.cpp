/*
 * Checks the conversion between address text and IPv4 numbers, the lookups by name and by address,
 * and their behaviour under an interrupt and on several threads. Addresses are held as 32-bit
 * values in network order, built by one helper so that expectations do not depend on the machine's
 * byte order. Where the accepted text forms are a matter of the system, the expected value comes
 * from getaddrinfo itself.
 */
#include "platform/net/Resolver.h"

#include "InterruptedWait.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>
#include <optional>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint32_t ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t octets[4] = {a, b, c, d};
    std::uint32_t value;
    std::memcpy(&value, octets, sizeof value);
    return value;
}

} // namespace

TEST(InetAddr, ReadsTheFormsInetAddrReads)
{
    struct Case {
        const char* text;
        std::uint32_t address;
    };
    // With fewer than four parts the last one fills all the remaining bytes, so "192.0.2" is
    // 192.0.0.2. The broadcast address gives the same value as unreadable text, so a caller of
    // inetAddr cannot tell the two apart.
    const Case cases[] = {
        {"192.0.2.1", ipv4(192, 0, 2, 1)},
        {"127.1", ipv4(127, 0, 0, 1)},
        {"0x7f.0.0.1", ipv4(127, 0, 0, 1)},
        {"0", 0},
        {"0.0.0.0", 0},
        {"192.0.2.256", platform::kInAddrNone},
        {"255.255.255.255", platform::kInAddrNone},
        {"192.0.2", ipv4(192, 0, 0, 2)},
        {"", platform::kInAddrNone},
        {"host.lab", platform::kInAddrNone},
        {"1.2.3.4.5", platform::kInAddrNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::inetAddr(c.text), c.address) << '"' << c.text << '"';
}

TEST(FormatDotted, FourDecimalOctetsInNetworkOrder)
{
    EXPECT_EQ(platform::formatDotted(ipv4(203, 0, 113, 255)), "203.0.113.255");
    EXPECT_EQ(platform::formatDotted(0), "0.0.0.0");
    EXPECT_EQ(platform::formatDotted(0xFFFFFFFFu), "255.255.255.255");
}

// What the system's own lookup gives for a numeric host, asking no one.
std::optional<std::uint32_t> numericLookup(const char* text)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // With this flag getaddrinfo fails on a host name instead of looking it up.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* answer = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &answer) != 0 || !answer)
        return std::nullopt;
    // The address is copied out before freeaddrinfo releases the list it lies in.
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(answer);
    return address;
}

// Compared with the system's numeric-only lookup, so no text here is ever sent to a resolver.
TEST(SystemResolver, NumericTextIsReadAsTheSystemsLookupReadsIt)
{
    for (const char* text : {"192.0.2.1", "127.1", "0x7f.0.0.1", "0", "0.0.0.0", "192.0.2", "255.255.255.255",
                             "192.0.2.1.5", "192.0.2.256", "0300.0.2.1", "192.0.2.1 ", "lab-host1"})
        EXPECT_EQ(platform::numericIPv4(text), numericLookup(text)) << '"' << text << '"';
    EXPECT_EQ(platform::resolveFirstIPv4("192.0.2.44"), platform::numericIPv4("192.0.2.44"));
}

// Only names /etc/hosts answers and numeric text: these cause no DNS query.
TEST(SystemResolver, LoopbackByNameAndNumber)
{
    EXPECT_EQ(platform::resolveFirstIPv4("localhost"), ipv4(127, 0, 0, 1));
    EXPECT_EQ(platform::resolveFirstIPv4("192.0.2.44"), ipv4(192, 0, 2, 44));
    // The name given to the loopback address depends on the machine, so only its presence is
    // checked.
    const auto name = platform::nameOfAddress(ipv4(127, 0, 0, 1));
    ASSERT_TRUE(name.has_value());
    EXPECT_FALSE(name->empty());
}

// Both lookups give an answer when nothing interrupts them, so the empty results here come from
// the interrupt raised beforehand. The time limit rules out a lookup that runs to its end first.
TEST(SystemResolver, ARaisedInterruptGivesNothingAtOnce)
{
    const auto byName = interrupt_test::raisedBefore([] { return platform::resolveFirstIPv4("localhost"); });
    EXPECT_EQ(byName.result, std::nullopt);
    EXPECT_LT(byName.took, interrupt_test::kPromptly);
    const auto byAddress = interrupt_test::raisedBefore([] { return platform::nameOfAddress(ipv4(127, 0, 0, 1)); });
    EXPECT_EQ(byAddress.result, std::nullopt);
    EXPECT_LT(byAddress.took, interrupt_test::kPromptly);
}

TEST(SystemResolver, LookupsOnManyThreadsAtOnceEachGetTheirOwnAnswer)
{
    // Each lookup hands its request to glibc's own threads; none may lose or take another's.
    constexpr std::uint8_t kAskers = 8;
    // answers gets its full size before any thread starts. Each thread writes only its own element
    // and the vector never moves, so no lock is needed.
    std::vector<std::optional<std::uint32_t>> expected, answers(kAskers);
    std::vector<std::thread> askers;
    for (std::uint8_t i = 0; i < kAskers; ++i) {
        expected.push_back(ipv4(192, 0, 2, static_cast<std::uint8_t>(i + 1)));
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        askers.emplace_back(
            [&answers, i] { answers[i] = platform::resolveFirstIPv4("192.0.2." + std::to_string(i + 1)); });
    }
    for (auto& asker : askers)
        asker.join();
    EXPECT_EQ(answers, expected);
}

TEST(ResolveFirstIPv6, NumericIPv6TextAndNeverAMappedIPv4Address)
{
    const auto loopback = platform::resolveFirstIPv6("::1");
    ASSERT_TRUE(loopback.has_value());
    std::array<std::uint8_t, 16> expected{};
    expected[15] = 1;
    EXPECT_EQ(*loopback, expected);
    // An IPv4 address must give nothing rather than its mapped form ::ffff:127.0.0.1.
    EXPECT_FALSE(platform::resolveFirstIPv6("127.0.0.1").has_value());
    EXPECT_FALSE(platform::resolveFirstIPv6("").has_value());
}
