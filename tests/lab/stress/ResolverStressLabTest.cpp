// The resolver alone under the load a trace or a sweep puts on it: many threads looking up the same
// names together, each given up by Stop at a random moment. Names come from the lab's hosts file and
// its DNS server; nothing leaves the lab.
#include "device/shell/net/HostResolution.h"
#include "platform/base/Interrupt.h"
#include "platform/net/Resolver.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/LabResolverFile.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kLabDnsResolver[] = "nameserver 192.0.2.1\noptions timeout:2 attempts:1\n";

std::optional<std::uint32_t> ipv4Of(const char* text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text, &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

std::optional<std::array<std::uint8_t, 16>> ipv6Of(const char* text)
{
    std::array<std::uint8_t, 16> bytes{};
    if (inet_pton(AF_INET6, text, bytes.data()) != 1)
        return std::nullopt;
    return bytes;
}

// One name and what every lookup of it must give when it is not given up.
struct NameCase {
    std::string name;
    std::optional<std::uint32_t> ipv4;
    std::optional<std::array<std::uint8_t, 16>> ipv6;
    std::optional<std::string> hostAddressText; // what the tools' host rule makes of it
};

std::vector<NameCase> nameCases()
{
    return {
        {lab::kFarName6, std::nullopt, ipv6Of(lab::kFarAddress6), lab::kFarAddress6},     // IPv6 only, hosts file
        {"v6only.lab.test", std::nullopt, ipv6Of("2001:db8:3::60"), "2001:db8:3::60"},  // IPv6 only, DNS
        {lab::kFarName, ipv4Of(lab::kFarAddress), ipv6Of(lab::kFarAddress6), lab::kFarAddress}, // both
        {"twin-nowhere.lab.test", std::nullopt, std::nullopt, std::nullopt},              // no such name
        {lab::kFarAddress6, std::nullopt, ipv6Of(lab::kFarAddress6), lab::kFarAddress6},  // a literal
    };
}

// Raises a worker's interrupt after a delay, unless the worker has let go of it first: Stop
// pressed at a random moment of a lookup.
class Interrupter {
public:
    Interrupter() : thread_([this] { run(); }) {}
    ~Interrupter()
    {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void arm(platform::Interrupt& interrupt, std::chrono::microseconds delay)
    {
        {
            const std::lock_guard lock(mutex_);
            armed_ = &interrupt;
            at_ = Clock::now() + delay;
        }
        changed_.notify_all();
    }
    void disarm()
    {
        const std::lock_guard lock(mutex_);
        armed_ = nullptr;
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (!quit_) {
            if (armed_ == nullptr) {
                changed_.wait(lock);
            } else if (Clock::now() >= at_) {
                armed_->raise();
                armed_ = nullptr;
            } else {
                changed_.wait_until(lock, at_);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    platform::Interrupt* armed_ = nullptr;
    Clock::time_point at_;
    bool quit_ = false;
    std::thread thread_;
};

struct Tally {
    std::atomic<long> answered{0};
    std::atomic<long> givenUp{0};
    std::atomic<long> wrong{0};
};

int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// The resolver's own threads (named "resolver") that are still running.
int resolverThreads()
{
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "resolver")
            ++count;
    }
    return count;
}

bool noResolverThreadLeft()
{
    return resolverThreads() == 0;
}

template <typename Condition>
bool settlesWithin(std::chrono::seconds bound, Condition condition)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::chrono::seconds stressDuration()
{
    const char* text = std::getenv("SONDEL_RESOLVER_STRESS_SECONDS");
    return std::chrono::seconds(text != nullptr ? std::atoi(text) : 20);
}

// What one lookup gave, held against the right answer. A lookup that was stopped may give less
// (resolveHostEntry may keep one family's addresses), but never anything that is not right.
struct Verdict {
    bool answered = false;
    bool exact = false;     // the whole right answer
    bool partOfRight = false; // nothing but right addresses
};
using Lookup = std::function<Verdict(const NameCase&)>;

template <typename Result, typename Expected>
Verdict verdictOf(const Result& result, const Expected& expected)
{
    const bool exact = result == expected;
    return {result.has_value(), exact, exact || !result};
}

template <typename Address>
bool isSubsetOf(const std::vector<Address>& given, const std::optional<Address>& right)
{
    return given.empty() || (right && given == std::vector{*right});
}

std::vector<Lookup> lookupKinds()
{
    return {
        [](const NameCase& c) { return verdictOf(platform::resolveFirstIPv4(c.name), c.ipv4); },
        [](const NameCase& c) { return verdictOf(platform::resolveFirstIPv6(c.name), c.ipv6); },
        [](const NameCase& c) {
            const auto entry = platform::resolveHostEntry(c.name);
            if (!entry)
                return Verdict{false, !c.ipv4 && !c.ipv6, true};
            const auto expectedOf = [](const auto& address) {
                return address ? std::vector{*address} : std::vector<std::decay_t<decltype(*address)>>{};
            };
            return Verdict{true,
                           entry->addresses == expectedOf(c.ipv4) && entry->ipv6Addresses == expectedOf(c.ipv6),
                           isSubsetOf(entry->addresses, c.ipv4) && isSubsetOf(entry->ipv6Addresses, c.ipv6)};
        },
        [](const NameCase& c) {
            // The path of a trace's every hop: IPv4 first, then IPv6.
            const auto address = resolveHostAddress(c.name, SystemHostResolver{});
            return verdictOf(address ? std::optional(address->text()) : std::nullopt, c.hostAddressText);
        },
    };
}

} // namespace

TEST(ResolverStressLab, ManyThreadsLookingUpTheSameNamesAndGivenUpAtRandomGetOnlyRightAnswers)
{
    SONDEL_REQUIRE_LAB();
    const lab::LabResolverFile resolver(kLabDnsResolver);
    ASSERT_EQ(resolver.failure(), "");
    const auto cases = nameCases();
    const auto kinds = lookupKinds();

    // One lookup of each before counting, so that what glibc keeps for good (its resolver state,
    // its lookup threads' first allocations) is not counted as left behind.
    for (const NameCase& c : cases) {
        for (const Lookup& lookup : kinds)
            EXPECT_TRUE(lookup(c).exact) << c.name;
    }
    ASSERT_TRUE(settlesWithin(10s, [] { return noResolverThreadLeft(); }));
    const int descriptorsBefore = openDescriptors();

    constexpr int kThreads = 16;
    const auto end = Clock::now() + stressDuration();
    Tally tally;
    std::vector<std::thread> workers;
    for (int index = 0; index < kThreads; ++index) {
        workers.emplace_back([&, index] {
            std::mt19937 random(static_cast<unsigned>(index) * 7919u + 17u);
            Interrupter interrupter;
            while (Clock::now() < end) {
                const NameCase& c = cases[random() % cases.size()];
                const Lookup& lookup = kinds[random() % kinds.size()];
                platform::Interrupt interrupt;
                const platform::ScopedInterrupt scope(interrupt);
                // Half the lookups are stopped, most of them within the few milliseconds a lookup
                // takes here, some before it starts.
                if (random() % 2 == 0)
                    interrupter.arm(interrupt, std::chrono::microseconds(random() % 3000));
                const Verdict verdict = lookup(c);
                interrupter.disarm();
                if (!interrupt.raised() ? verdict.exact : verdict.partOfRight) {
                    ++(verdict.answered || !interrupt.raised() ? tally.answered : tally.givenUp);
                } else {
                    ++tally.wrong;
                    ADD_FAILURE() << "wrong answer for " << c.name;
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ(tally.wrong.load(), 0);
    EXPECT_GT(tally.answered.load(), 1000) << "too few lookups finished to say anything";
    EXPECT_GT(tally.givenUp.load(), 100) << "too few lookups were given up to say anything";
    // Lookups given up finish alone and let go of everything: their descriptors and threads.
    EXPECT_TRUE(settlesWithin(15s, [&] { return openDescriptors() <= descriptorsBefore; }))
        << openDescriptors() << " descriptors open, " << descriptorsBefore << " before";
    EXPECT_TRUE(settlesWithin(15s, [] { return noResolverThreadLeft(); })) << resolverThreads() << " resolver threads";
    std::cout << "lookups answered " << tally.answered << ", given up " << tally.givenUp << '\n';
}

TEST(ResolverStressLab, ReverseLookupsGivenUpAtRandomGetOnlyRightNames)
{
    SONDEL_REQUIRE_LAB();
    const auto far = ipv4Of(lab::kFarAddress);
    const auto far6 = ipv6Of(lab::kFarAddress6);
    ASSERT_TRUE(far && far6);
    std::atomic<long> wrong{0};
    std::vector<std::thread> workers;
    const auto end = Clock::now() + std::min(stressDuration(), std::chrono::seconds(5));
    for (int index = 0; index < 8; ++index) {
        workers.emplace_back([&, index] {
            std::mt19937 random(static_cast<unsigned>(index) + 101u);
            Interrupter interrupter;
            while (Clock::now() < end) {
                platform::Interrupt interrupt;
                const platform::ScopedInterrupt scope(interrupt);
                if (random() % 2 == 0)
                    interrupter.arm(interrupt, std::chrono::microseconds(random() % 2000));
                const bool ipv6 = random() % 2 == 0;
                const auto name = ipv6 ? platform::nameOfIPv6Address(*far6) : platform::nameOfAddress(*far);
                interrupter.disarm();
                if ((name || !interrupt.raised()) && name != std::optional<std::string>(ipv6 ? lab::kFarName6 : lab::kFarName))
                    ++wrong;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(settlesWithin(15s, [] { return noResolverThreadLeft(); })) << resolverThreads() << " resolver threads";
}
