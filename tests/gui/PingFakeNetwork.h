#pragma once

// A made-up network for the ICMP tool windows: hosts that answer or stay silent, routes of routers
// in front of them, names known to a fake resolver. Nothing here sends a packet or asks DNS.
#include "device/icmp/IcmpPlatform.h"
#include "device/shell/HostResolution.h"
#include "platform/Interrupt.h"
#include "platform/Resolver.h"
#include "tests/gui/GuiTestSupport.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <map>
#include <optional>
#include <string>
#include <vector>

inline std::uint32_t ipv4(const std::string& dotted)
{
    return platform::inetAddr(dotted);
}

class FakeIcmpNetwork final : public IcmpPlatform {
public:
    struct Host {
        std::vector<std::uint8_t> hardwareAddress; // empty: off-link
        bool answers = true;
        std::uint32_t roundTripMs = 3;
        // How long its answer takes to come (the run's Stop cuts it short), so that probes in
        // flight together settle out of order.
        std::chrono::milliseconds delay{0};
    };

    bool openEcho() override { return canOpen; }

    // Probes of a sweep come from several threads at once.
    EchoAnswer echo(const EchoAttempt& attempt) override
    {
        {
            std::lock_guard lock(attemptsMutex_);
            attempts.push_back(attempt);
        }
        if (onEcho)
            onEcho(attempt);
        // With a TTL, routers in front of the destination answer with time exceeded in turn.
        const auto route = routes.find(attempt.destination);
        if (attempt.ttl != 0 && route != routes.end() && static_cast<std::size_t>(attempt.ttl) <= route->second.size())
            return fromNode(route->second[attempt.ttl - 1], EchoAnswer::Kind::TimeExceeded, attempt);
        return fromNode(attempt.destination, EchoAnswer::Kind::Reply, attempt);
    }

    std::vector<std::uint8_t> hardwareAddress(std::uint32_t target) override
    {
        const auto host = hosts.find(target);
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

class FakeResolver final : public HostResolver {
public:
    std::optional<std::uint32_t> firstIPv4(const std::string& name) const override
    {
        const auto found = names.find(name);
        if (found == names.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::string> nameOf(std::uint32_t address) const override
    {
        for (const auto& [name, value] : names) {
            if (value == address)
                return name;
        }
        return std::nullopt;
    }

    void add(const std::string& name, const std::string& dotted) { names[name] = ipv4(dotted); }

    std::map<std::string, std::uint32_t> names;
};

// Installs the fake network, the fake resolver and the dialog recorder for each test, so that no
// tool window of a test can reach the machine's network or its resolver.
class FakeNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setIcmpPlatform(&network);
        setHostResolver(&resolver);
        ASSERT_EQ(&icmpPlatform(), &network);
        dialogs.reset();
    }
    void TearDown() override
    {
        setIcmpPlatform(nullptr);
        setHostResolver(nullptr);
        dialogs.reset();
    }

    // Presses the push button with `controlId`.
    static void click(QWidget* window, int controlId)
    {
        auto* button = qobject_cast<QPushButton*>(findById(window, "controlId", controlId));
        ASSERT_NE(button, nullptr) << controlId;
        button->click();
    }
    // Double-clicks the row where a user would: on its first column.
    static void doubleClickRow(QTreeWidget* list, int row)
    {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        const QPoint where(rect.left() + 4, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
    }
    template <typename Control>
    static Control* control(QWidget* window, int controlId)
    {
        return qobject_cast<Control*>(findById(window, "controlId", controlId));
    }

    FakeIcmpNetwork network;
    FakeResolver resolver;
    RecordingUserDialogs& dialogs = RecordingUserDialogs::instance();
};
