// Protocol Statistic against the kernel of the lab's client namespace: echoes sent are counted
// exactly, and every row equals what iproute2's nstat, ip and ss report for the same namespace.
#include "device/info/CProtocolStatView.h"
#include "device/shell/window/CReportList.h"
#include "platform/net/DatagramSocket.h"
#include "platform/net/Resolver.h"
#include "tests/support/WindowDriver.h"
#include "tests/support/LabCommand.h"
#include "tests/lab/LabGuard.h"

#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Rows = std::vector<std::vector<std::string>>; // [protocol][row] -> value text

constexpr int kRadioIds[] = {CProtocolStatView::kIpId, CProtocolStatView::kTcpId, CProtocolStatView::kUdpId,
                             CProtocolStatView::kIcmpId};
enum Protocol { Ip, Tcp, Udp, Icmp };

constexpr int kEchoRequestsOutRow = 21;
constexpr int kEchoRepliesInRow = 8;

// The counters nstat lists, by the row that shows them.
struct NstatRow {
    Protocol protocol;
    int row;
    std::string name;
};

std::vector<NstatRow> nstatRows()
{
    std::vector<NstatRow> rows = {
        {Ip, 2, "IpInReceives"},     {Ip, 3, "IpInHdrErrors"},     {Ip, 4, "IpInAddrErrors"},
        {Ip, 5, "IpForwDatagrams"},  {Ip, 6, "IpInUnknownProtos"}, {Ip, 7, "IpInDiscards"},
        {Ip, 8, "IpInDelivers"},     {Ip, 9, "IpOutRequests"},     {Ip, 11, "IpOutDiscards"},
        {Ip, 12, "IpOutNoRoutes"},   {Ip, 13, "IpReasmTimeout"},   {Ip, 14, "IpReasmReqds"},
        {Ip, 15, "IpReasmOKs"},      {Ip, 16, "IpReasmFails"},     {Ip, 17, "IpFragOKs"},
        {Ip, 18, "IpFragFails"},     {Ip, 19, "IpFragCreates"},    {Tcp, 4, "TcpActiveOpens"},
        {Tcp, 5, "TcpPassiveOpens"}, {Tcp, 6, "TcpAttemptFails"},  {Tcp, 7, "TcpEstabResets"},
        {Tcp, 9, "TcpInSegs"},       {Tcp, 10, "TcpOutSegs"},      {Tcp, 11, "TcpRetransSegs"},
        {Tcp, 12, "TcpInErrs"},      {Tcp, 13, "TcpOutRsts"},      {Udp, 0, "UdpInDatagrams"},
        {Udp, 1, "UdpNoPorts"},      {Udp, 2, "UdpInErrors"},      {Udp, 3, "UdpOutDatagrams"},
    };
    // The incoming half of ICMP from row 0, the outgoing half from row 14.
    const char* icmpNames[] = {"Msgs",       "Errors",    "DestUnreachs", "TimeExcds", "ParmProbs",
                               "SrcQuenchs", "Redirects", "Echos",        "EchoReps",  "Timestamps",
                               "TimestampReps", "AddrMasks", "AddrMaskReps"};
    for (int k = 0; k < 13; ++k) {
        rows.push_back({Icmp, k, std::string("IcmpIn") + icmpNames[k]});
        rows.push_back({Icmp, k + 14, std::string("IcmpOut") + icmpNames[k]});
    }
    return rows;
}

// What nstat reports, each counter as its low 32 bits.
std::map<std::string, std::string> nstatCounters()
{
    std::map<std::string, std::string> counters;
    std::istringstream lines(lab::runCommand("nstat -saz", false).output);
    std::string name;
    unsigned long long value = 0;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        if (fields >> name >> value)
            counters[name] = std::to_string(static_cast<std::uint32_t>(value));
    }
    return counters;
}

std::string commandNumber(const std::string& command)
{
    std::string output = lab::runCommand(command, false).output;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

class ProtocolStatLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        window.show();
    }
    void TearDown() override { window.close(); }

    std::vector<std::string> values(Protocol protocol)
    {
        qobject_cast<QRadioButton*>(findById(&window, "controlId", kRadioIds[protocol]))->click();
        auto& list = *qobject_cast<CReportList*>(findById(&window, "controlId", CProtocolStatView::kListId));
        std::vector<std::string> shown;
        for (int row = 0; row < list.rowCount(); ++row)
            shown.push_back(list.rowTexts(row).value(1).toStdString());
        return shown;
    }
    Rows allValues() { return {values(Ip), values(Tcp), values(Udp), values(Icmp)}; }

    CProtocolStatView window;
};

} // namespace

TEST_F(ProtocolStatLab, EchoesSentAreCountedExactly)
{
    const auto before = values(Icmp);
    const auto ping = lab::runCommand(std::string("ping -n -q -c 3 -i 0.2 -W 2 ") + lab::kHost1Address);
    ASSERT_EQ(ping.status, 0) << ping.output;
    const auto after = values(Icmp);
    ASSERT_EQ(after.size(), 27u);
    EXPECT_EQ(std::stoul(after[kEchoRequestsOutRow]) - std::stoul(before[kEchoRequestsOutRow]), 3u);
    EXPECT_EQ(std::stoul(after[kEchoRepliesInRow]) - std::stoul(before[kEchoRepliesInRow]), 3u);
}

TEST_F(ProtocolStatLab, EveryRowEqualsTheKernelsOwnCount)
{
    // Sockets of both kinds, so that the socket counts are not 0 by chance.
    platform::DatagramSocket udp;
    ASSERT_TRUE(udp.open(platform::inetAddr("127.0.0.1")));
    const std::string listener =
        commandNumber("socat -u TCP4-LISTEN:7070,bind=127.0.0.1,reuseaddr /dev/null </dev/null >/dev/null 2>&1 & echo $!");
    ASSERT_FALSE(listener.empty());
    for (int i = 0; i < 50 && commandNumber("ss -Htln4 'sport = :7070' | wc -l") != "1"; ++i)
        std::this_thread::sleep_for(20ms);
    // Some traffic, so that the counters are not all 0 either.
    lab::runCommand(std::string("ping -n -q -c 2 -i 0.2 -W 2 ") + lab::kFarAddress);

    // Counters move while a straggling packet is still about: compare a reading of nstat taken
    // between two window readings that agree.
    Rows shown;
    std::map<std::string, std::string> kernel;
    for (int attempt = 0; attempt < 20; ++attempt) {
        shown = allValues();
        kernel = nstatCounters();
        if (allValues() == shown)
            break;
        std::this_thread::sleep_for(500ms);
    }
    ASSERT_EQ(shown[Ip].size(), 23u);
    ASSERT_EQ(shown[Tcp].size(), 15u);
    ASSERT_EQ(shown[Udp].size(), 5u);
    ASSERT_EQ(shown[Icmp].size(), 27u);
    for (const auto& row : nstatRows()) {
        ASSERT_TRUE(kernel.count(row.name)) << row.name << " is not among nstat's counters";
        EXPECT_EQ(shown[row.protocol][static_cast<std::size_t>(row.row)], kernel[row.name]) << row.name;
    }
    EXPECT_NE(shown[Ip][2], "0") << "no traffic was counted at all";

    // The rows nstat leaves out, from where the kernel keeps them.
    struct Other {
        Protocol protocol;
        int row;
        std::string expected;
        const char* what;
    };
    const Other others[] = {
        {Ip, 0, commandNumber("sysctl -n net.ipv4.ip_forward") == "1" ? "1" : "2", "forwarding"},
        {Ip, 1, commandNumber("sysctl -n net.ipv4.ip_default_ttl"), "default time-to-live"},
        {Ip, 10, "0", "routing discards, which the kernel does not count"},
        {Ip, 20, commandNumber("ip -o link | wc -l"), "interfaces"},
        {Ip, 21, commandNumber("ip -o -4 addr | wc -l"), "IPv4 addresses"},
        {Ip, 22, commandNumber("ip -o -4 route show table main | wc -l"), "routes of the main table"},
        {Tcp, 0, "Other", "the kernel's time-out algorithm"},
        {Tcp, 1, "200", "the kernel's smallest time-out in ms"},
        {Tcp, 2, "120000", "the kernel's largest time-out in ms"},
        {Tcp, 3, "4294967295", "no fixed connection limit (-1)"},
        {Tcp, 8, commandNumber("ss -Htn4 state established | wc -l"), "established connections"},
        {Tcp, 14, commandNumber("ss -Htan4 | wc -l"), "TCP sockets"},
        {Udp, 4, commandNumber("ss -Huan4 | wc -l"), "UDP sockets"},
        {Icmp, 13, "", "the separator"},
    };
    for (const auto& other : others)
        EXPECT_EQ(shown[other.protocol][static_cast<std::size_t>(other.row)], other.expected) << other.what;
    EXPECT_NE(shown[Tcp][14], "0");
    EXPECT_NE(shown[Udp][4], "0");

    lab::runCommand("kill " + listener);
}
