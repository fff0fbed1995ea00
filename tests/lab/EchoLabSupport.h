#pragma once

// What the echo service's lab tests share: commands in lab namespaces, a switch for the kind of
// ICMP socket the client may open, a thread that gives up a capability for a while.
#include <arpa/inet.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/LabCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

namespace echo_lab {

using lab::CommandResult;
using lab::runCommand;

inline std::uint32_t address(const char* dotted)
{
    in_addr value{};
    ::inet_pton(AF_INET, dotted, &value);
    return value.s_addr;
}

inline std::array<std::uint8_t, 16> address6(const char* text)
{
    std::array<std::uint8_t, 16> bytes{};
    ::inet_pton(AF_INET6, text, bytes.data());
    return bytes;
}

// The sockets a process holds ("self", or its process id) that the namespace's socket tables
// /proc/net/<table> list, and the bytes waiting in their receive queues (what `ss -m` reads).
struct SocketUse {
    std::size_t sockets = 0;
    std::uint64_t queuedBytes = 0;
};

inline SocketUse socketsIn(const std::string& process, std::initializer_list<const char*> tables)
{
    // Every socket shows among the process's descriptors as socket:[inode].
    std::set<std::string> inodes;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + process + "/fd", failure)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), failure).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    SocketUse use;
    for (const char* table : tables) {
        std::ifstream rows(std::string("/proc/net/") + table);
        std::string line;
        std::getline(rows, line); // the heading
        while (std::getline(rows, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (!inodes.contains(inode))
                continue;
            ++use.sockets;
            use.queuedBytes += std::stoull(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return use;
}

inline std::string dotted(std::uint32_t value)
{
    in_addr raw{};
    raw.s_addr = value;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

inline std::string upperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The hardware address of eth0 in a lab namespace, as its own kernel reports it.
inline std::string macOf(const char* ns)
{
    CommandResult read = runCommand(std::string("ip netns exec ") + ns + " cat /sys/class/net/eth0/address");
    while (!read.output.empty() && std::isspace(static_cast<unsigned char>(read.output.back())))
        read.output.pop_back();
    return upperCase(read.output);
}

inline std::chrono::milliseconds since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Removes the client's neighbour entry for `dotted`: the next packet to it starts a fresh
// resolution. A silent on-link address otherwise carries the state of earlier tests, and once
// the kernel gives up on it (about 3 s after the first try) its own host-unreachable answers
// come back instead of silence.
inline void forgetNeighbour(const std::string& dotted)
{
    runCommand("ip neigh flush dev eth0 to " + dotted);
}

// The gateway answers every packet it would forward to `refused` with an ICMP host-unreachable
// (an nftables reject rule), for the scope. Unlike an unreachable route, whose answers the kernel
// paces per sender, a reject answers every time.
class GatewayRefuses {
public:
    explicit GatewayRefuses(const std::string& refused)
    {
        const CommandResult added = runCommand(
            "ip netns exec sdl-gw nft 'add table ip sondel_refuse; "
            "add chain ip sondel_refuse forward { type filter hook forward priority 0 ; }; "
            "add rule ip sondel_refuse forward ip daddr " +
            refused + " reject with icmp type host-unreachable'");
        ok_ = added.status == 0;
        why_ = added.output;
    }
    ~GatewayRefuses() { runCommand("ip netns exec sdl-gw nft delete table ip sondel_refuse"); }
    GatewayRefuses(const GatewayRefuses&) = delete;
    GatewayRefuses& operator=(const GatewayRefuses&) = delete;
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }

private:
    bool ok_ = false;
    std::string why_;
};

// net.ipv4.ping_group_range of the client namespace: which groups may open datagram ICMP
// sockets. Set for the scope, restored afterwards.
class PingGroupRange {
public:
    static constexpr const char* kEveryone = "0 2147483647";
    static constexpr const char* kNobody = "1 0";

    explicit PingGroupRange(const char* range) : saved_(read()) { write(range); }
    ~PingGroupRange() { write(saved_); }
    PingGroupRange(const PingGroupRange&) = delete;
    PingGroupRange& operator=(const PingGroupRange&) = delete;

private:
    static constexpr const char* kPath = "/proc/sys/net/ipv4/ping_group_range";
    static std::string read()
    {
        std::ifstream in(kPath);
        std::string low, high;
        in >> low >> high;
        return low + " " + high;
    }
    static void write(const std::string& range)
    {
        std::ofstream out(kPath);
        out << range << "\n";
    }
    std::string saved_;
};

// Takes a capability out of the calling thread's effective set for the scope. Capabilities
// belong to threads, so the rest of the process keeps its rights.
class WithoutCapability {
public:
    explicit WithoutCapability(int capability) : capability_(capability) { change(false); }
    ~WithoutCapability() { change(true); }
    WithoutCapability(const WithoutCapability&) = delete;
    WithoutCapability& operator=(const WithoutCapability&) = delete;
    bool ok() const { return ok_; }

private:
    void change(bool effective)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (::syscall(SYS_capget, &header, data) != 0) {
            ok_ = false;
            return;
        }
        const unsigned word = static_cast<unsigned>(capability_) / 32;
        const unsigned bit = 1u << (static_cast<unsigned>(capability_) % 32);
        if (effective)
            data[word].effective |= bit;
        else
            data[word].effective &= ~bit;
        ok_ = ::syscall(SYS_capset, &header, data) == 0;
    }
    int capability_;
    bool ok_ = true;
};

} // namespace echo_lab
