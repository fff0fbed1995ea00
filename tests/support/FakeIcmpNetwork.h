#pragma once

// Stand-ins for the kernel's ICMP echo service. Each installs itself for its lifetime.
#include "device/icmp/IcmpPlatform.h"
#include "platform/base/Interrupt.h"
#include "tests/support/Ipv4.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A made-up network: hosts that answer or stay silent, routes of routers in front of them.
// Installed as the program's ICMP service while it lives; nothing here sends a packet.
class FakeIcmpNetwork final : public IcmpPlatform {
public:
    FakeIcmpNetwork() { setIcmpPlatform(this); }
    ~FakeIcmpNetwork() override { setIcmpPlatform(nullptr); }
    FakeIcmpNetwork(const FakeIcmpNetwork&) = delete;
    FakeIcmpNetwork& operator=(const FakeIcmpNetwork&) = delete;

    struct Host {
        std::vector<std::uint8_t> hardwareAddress; // empty: off-link
        bool answers = true;
        std::uint32_t roundTripMs = 3;
        // How long its answer takes to come (the run's Stop cuts it short), so that probes in
        // flight together settle out of order.
        std::chrono::milliseconds delay{0};
    };

    bool openEcho(platform::IcmpFamily) override { return canOpen; }

    // Probes of a sweep come from several threads at once. The network is IPv4 only: an ICMPv6
    // echo fails as it does where the system has no IPv6.
    EchoAnswer echo(const EchoAttempt& attempt) override
    {
        if (attempt.destination.isIpv6()) {
            EchoAnswer unsupported;
            unsupported.kind = EchoAnswer::Kind::Failed;
            unsupported.error = 10047; // WSAEAFNOSUPPORT
            return unsupported;
        }
        {
            std::lock_guard lock(attemptsMutex_);
            attempts.push_back(attempt);
        }
        if (onEcho)
            onEcho(attempt);
        // With a TTL, routers in front of the destination answer with time exceeded in turn.
        const std::uint32_t destination = attempt.destination.ipv4Value();
        const auto route = routes.find(destination);
        if (attempt.ttl != 0 && route != routes.end() && static_cast<std::size_t>(attempt.ttl) <= route->second.size())
            return fromNode(route->second[attempt.ttl - 1], EchoAnswer::Kind::TimeExceeded, attempt);
        return fromNode(destination, EchoAnswer::Kind::Reply, attempt);
    }

    std::vector<std::uint8_t> hardwareAddress(const platform::IcmpAddress& target, std::uint32_t,
                                              std::chrono::milliseconds) override
    {
        const auto host = target.isIpv6() ? hosts.end() : hosts.find(target.ipv4Value());
        return host == hosts.end() ? std::vector<std::uint8_t>{} : host->second.hardwareAddress;
    }

    // Test side.
    void addHost(const std::string& dotted, std::vector<std::uint8_t> mac, std::uint32_t roundTripMs = 3)
    {
        hosts[ipv4(dotted)] = Host{std::move(mac), true, roundTripMs};
    }
    void addSilentHost(const std::string& dotted) { hosts[ipv4(dotted)] = Host{{}, false, 0}; }
    void setDelay(const std::string& dotted, std::chrono::milliseconds delay) { hosts[ipv4(dotted)].delay = delay; }
    // Routers (by address, "" for one that never answers) in front of `destination`.
    void addRoute(const std::string& destination, const std::vector<std::string>& routers)
    {
        std::vector<std::uint32_t>& hops = routes[ipv4(destination)];
        hops.clear();
        for (const std::string& router : routers)
            hops.push_back(router.empty() ? 0 : ipv4(router));
    }

    bool canOpen = true;
    std::map<std::uint32_t, Host> hosts;
    std::map<std::uint32_t, std::vector<std::uint32_t>> routes;
    std::vector<EchoAttempt> attempts; // read them once the run is over
    std::function<void(const EchoAttempt&)> onEcho;

private:
    static void waitOrStop(std::chrono::milliseconds delay)
    {
        const auto until = std::chrono::steady_clock::now() + delay;
        const platform::Interrupt* interrupt = platform::currentInterrupt();
        while (std::chrono::steady_clock::now() < until && !(interrupt && interrupt->raised()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::mutex attemptsMutex_;

    EchoAnswer fromNode(std::uint32_t node, EchoAnswer::Kind kind, const EchoAttempt& attempt) const
    {
        EchoAnswer answer;
        const auto host = hosts.find(node);
        if (host != hosts.end())
            waitOrStop(host->second.delay);
        if (node == 0 || host == hosts.end() || !host->second.answers)
            return answer; // timed out
        answer.kind = kind;
        answer.from = node;
        answer.roundTripUs = host->second.roundTripMs * 1000;
        answer.data = attempt.data;
        answer.ttl = 64;
        return answer;
    }
};

// Answers every echo with `answer` and remembers what it was asked.
class FakeIcmpPlatform final : public IcmpPlatform {
public:
    FakeIcmpPlatform() { setIcmpPlatform(this); }
    ~FakeIcmpPlatform() override { setIcmpPlatform(nullptr); }
    FakeIcmpPlatform(const FakeIcmpPlatform&) = delete;
    FakeIcmpPlatform& operator=(const FakeIcmpPlatform&) = delete;

    bool canOpen = true;
    EchoAnswer answer;
    std::vector<std::uint8_t> hardware;

    int opened = 0, closed = 0;
    std::vector<EchoAttempt> attempts;
    std::vector<std::uint32_t> hardwareAsked;
    // Of every hardware-address question: how long it might wait, and how many echoes came before it.
    std::vector<std::chrono::milliseconds> hardwareWaits;
    std::vector<std::size_t> echoesBeforeHardwareAsked;
    // ICMPv6: echoes are answered with `answer` as well, and kept apart from the IPv4 ones;
    // zones are interfaces by this table.
    std::vector<EchoAttempt> attempts6;
    std::vector<std::pair<platform::Ipv6Address, std::uint32_t>> hardwareAsked6;
    std::map<std::string, std::uint32_t> zones;

    bool openEcho(platform::IcmpFamily) override
    {
        ++opened;
        return canOpen;
    }
    void closeEcho() override { ++closed; }
    EchoAnswer echo(const EchoAttempt& attempt) override
    {
        (attempt.destination.isIpv6() ? attempts6 : attempts).push_back(attempt);
        return answer;
    }
    std::vector<std::uint8_t> hardwareAddress(const platform::IcmpAddress& target, std::uint32_t scopeId,
                                              std::chrono::milliseconds wait) override
    {
        hardwareWaits.push_back(wait);
        echoesBeforeHardwareAsked.push_back(attempts.size() + attempts6.size());
        if (target.isIpv6())
            hardwareAsked6.emplace_back(target.bytes(), scopeId);
        else
            hardwareAsked.push_back(target.ipv4Value());
        return hardware;
    }
    std::optional<std::uint32_t> interfaceOfZone(const std::string& zone) override
    {
        const auto found = zones.find(zone);
        return found == zones.end() ? std::nullopt : std::optional(found->second);
    }

    // A reply from `from` echoing `size` bytes of 0x45.
    void replyFrom(std::uint32_t from, std::uint32_t size, std::uint32_t roundTripMs)
    {
        answer = EchoAnswer{};
        answer.kind = EchoAnswer::Kind::Reply;
        answer.from = from;
        answer.roundTripUs = roundTripMs * 1000;
        answer.ttl = 64;
        answer.data.assign(size, 0x45);
    }
};
