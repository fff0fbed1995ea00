#pragma once

#include "device/shell/net/HostResolution.h"
#include "platform/base/Interrupt.h"
#include "platform/net/Resolver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Answers name lookups from tables of its own and remembers what it was asked, so that no test
// asks DNS. Installed as the program's resolver while it lives, unless told otherwise (for calls
// that take a resolver). Workers and probes in flight ask it from several threads at once.
class FakeResolver final : public HostResolver {
public:
    enum class Install { Yes, No };
    explicit FakeResolver(Install install = Install::Yes) : installed_(install == Install::Yes)
    {
        if (installed_)
            setHostResolver(this);
    }
    ~FakeResolver() override
    {
        release();
        if (installed_)
            setHostResolver(nullptr);
    }
    FakeResolver(const FakeResolver&) = delete;
    FakeResolver& operator=(const FakeResolver&) = delete;

    // A name and its address, known both ways (the first name given for an address is its name).
    void add(const std::string& name, const std::string& dotted)
    {
        const std::uint32_t address = platform::inetAddr(dotted);
        addresses[name] = address;
        names.emplace(address, name);
    }
    // A host as the system's resolver answers for `asked`: its official name, which may differ
    // from the asked one (an alias), and every address it has, in order.
    void addEntry(const std::string& asked, const std::string& officialName, const std::vector<std::string>& dotted)
    {
        platform::HostEntry entry{officialName, {}, {}};
        for (const std::string& address : dotted)
            entry.addresses.push_back(platform::inetAddr(address));
        entries[asked] = entry;
    }

    // An IPv6 address of a name, after those it already has (RFC 4291 text). Text that names no
    // address is a slip in the test, not a name without IPv6 addresses.
    void addIPv6(const std::string& name, const std::string& text)
    {
        const auto address = parseIPv6Literal(text);
        if (!address)
            throw std::invalid_argument("no IPv6 address: " + text);
        ipv6Addresses[name].push_back(address->ipv6Bytes());
    }

    // Lookups of `name` wait until release(), or until the run that asks is stopped (its
    // interrupt raised), the way a wait on the network wakes; then they answer as usual.
    void hold(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        held_.insert(name);
    }
    void release() { released_ = true; }
    // A lookup waits in hold() right now.
    bool holding() const { return holding_; }
    // The last held lookup was woken by its run's stop, not by release().
    bool wokenByStop() const { return wokenByStop_; }

    std::optional<std::uint32_t> firstIPv4(const std::string& name) const override
    {
        ask(name);
        if (const auto entry = entryOf(name))
            return entry->addresses.front();
        return addressOf(name);
    }
    std::optional<Ipv6Bytes> firstIPv6(const std::string& name) const override
    {
        ask(name);
        std::lock_guard lock(mutex_);
        const auto found = ipv6Addresses.find(name);
        return found == ipv6Addresses.end() || found->second.empty() ? std::nullopt
                                                                      : std::optional(found->second.front());
    }
    std::optional<std::string> nameOfIPv6(const Ipv6Bytes& address) const override
    {
        std::lock_guard lock(mutex_);
        const auto found = names6.find(address);
        return found == names6.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::string> nameOf(std::uint32_t address) const override
    {
        std::lock_guard lock(mutex_);
        askedAddresses.push_back(address);
        const auto found = names.find(address);
        return found == names.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<platform::HostEntry> hostEntry(const std::string& name) const override
    {
        ask(name);
        if (const auto entry = entryOf(name))
            return entry;
        if (const auto address = addressOf(name))
            return platform::HostEntry{name, {*address}, {}};
        return std::nullopt;
    }

    // How many names it was asked for (first addresses of either family and host entries alike).
    int lookups() const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(askedNames.size());
    }

    // Filled before the lookups start.
    std::map<std::string, std::uint32_t> addresses;
    std::map<std::uint32_t, std::string> names;
    std::map<std::string, platform::HostEntry> entries;
    std::map<std::string, std::vector<Ipv6Bytes>> ipv6Addresses;
    std::map<Ipv6Bytes, std::string> names6;
    // Read once the lookups are over.
    mutable std::vector<std::string> askedNames;
    mutable std::vector<std::uint32_t> askedAddresses;

private:
    void ask(const std::string& name) const
    {
        bool held = false;
        {
            std::lock_guard lock(mutex_);
            askedNames.push_back(name);
            held = held_.count(name) != 0;
        }
        if (held)
            waitForRelease();
    }
    void waitForRelease() const
    {
        const platform::Interrupt* interrupt = platform::currentInterrupt();
        holding_ = true;
        while (!released_ && !(interrupt && interrupt->raised()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        holding_ = false;
        wokenByStop_ = !released_;
    }
    std::optional<platform::HostEntry> entryOf(const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        const auto found = entries.find(name);
        return found == entries.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::uint32_t> addressOf(const std::string& name) const
    {
        std::lock_guard lock(mutex_);
        const auto found = addresses.find(name);
        return found == addresses.end() ? std::nullopt : std::optional(found->second);
    }

    bool installed_;
    std::set<std::string> held_;
    mutable std::atomic<bool> released_{false};
    mutable std::atomic<bool> holding_{false};
    mutable std::atomic<bool> wokenByStop_{false};
    mutable std::mutex mutex_;
};
