#pragma once

#include "device/shell/net/HostResolution.h"
#include "platform/Resolver.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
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

    std::optional<std::uint32_t> firstIPv4(const std::string& name) const override
    {
        std::lock_guard lock(mutex_);
        askedNames.push_back(name);
        const auto found = addresses.find(name);
        return found == addresses.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::string> nameOf(std::uint32_t address) const override
    {
        std::lock_guard lock(mutex_);
        askedAddresses.push_back(address);
        const auto found = names.find(address);
        return found == names.end() ? std::nullopt : std::optional(found->second);
    }

    // Filled before the lookups start.
    std::map<std::string, std::uint32_t> addresses;
    std::map<std::uint32_t, std::string> names;
    // Read once the lookups are over.
    mutable std::vector<std::string> askedNames;
    mutable std::vector<std::uint32_t> askedAddresses;

private:
    bool installed_;
    mutable std::mutex mutex_;
};
