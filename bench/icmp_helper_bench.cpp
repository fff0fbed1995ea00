// Echoes through the ICMP helper, as a program without the right to open ICMP sockets sends them,
// against fping in the same run, inside the lab's client namespace (bench/icmp_helper.bench.sh
// starts it there); every packet goes to a lab address:
//   helper-sweep-24         254 echoes to 203.0.113.1-254, all in flight together as a Network Scan
//                           sends them (only .1 and .10 answer, the others wait their 500 ms),
//                           through one helper; against fping -q -r0 -t500 -g over the same block;
//   helper-sweep-24-direct  the same echoes from raw sockets of this process, the helper's floor.
#include "bench/FarBlockSweep.h"
#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/net/IcmpHelper.h"
#include "tests/support/LabTopology.h"

#include <arpa/inet.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using bench::forgetFarNeighbours;
using bench::kFarBlockSize;
using platform::IcmpOutcome;
using platform::IcmpProbe;

namespace {

constexpr int kLiveInBlock = 2;

// Every address of the far block echoed at once, one thread each; the wall time, or a negative
// one when the answers were not the two live hosts'.
double sweepFarBlock(const std::function<IcmpOutcome(const IcmpProbe&)>& echo)
{
    forgetFarNeighbours();
    std::vector<int> replied(kFarBlockSize);
    std::vector<std::thread> threads;
    const auto start = bench::Clock::now();
    for (int host = 1; host <= kFarBlockSize; ++host) {
        threads.emplace_back([&, host] {
            IcmpProbe probe;
            in_addr address{};
            ::inet_pton(AF_INET, ("203.0.113." + std::to_string(host)).c_str(), &address);
            probe.destination = address.s_addr;
            probe.timeoutMs = 500;
            probe.data.assign(32, 0x45);
            replied[host - 1] = echo(probe).kind == IcmpOutcome::Kind::Reply;
        });
    }
    for (auto& thread : threads)
        thread.join();
    const double seconds = bench::secondsSince(start);
    int replies = 0;
    for (int one : replied)
        replies += one;
    return replies == kLiveInBlock ? seconds : -1;
}

} // namespace

int main(int, char** argv)
{
    if (const auto refused = lab::benchmarkMayNotProbe("icmp helper benchmarks", "bench/icmp_helper.bench.sh"))
        return *refused;
    int error = 0;
    const auto helper = platform::IcmpHelper::start(SONDEL_ICMP_HELPER_PROGRAM, &error);
    if (!helper) {
        std::fprintf(stderr, "%s: the helper did not start (error %d)\n", argv[0], error);
        return 1;
    }
    const double ours = sweepFarBlock([&](const IcmpProbe& probe) { return helper->echo(probe); });
    const double direct = sweepFarBlock([](const IcmpProbe& probe) {
        auto socket = platform::IcmpEchoSocket<platform::Ipv4Echo>::open(platform::IcmpSocketChoice::RawOnly);
        return socket ? socket->echo(probe) : IcmpOutcome{};
    });
    if (ours < 0 || direct < 0) {
        std::fprintf(stderr, "helper-sweep-24: the echoes did not find the block's %d live hosts\n", kLiveInBlock);
        return 1;
    }
    forgetFarNeighbours();
    const std::optional<double> fping = bench::peerSeconds(bench::kFpingFarBlock);
    if (!fping)
        return 1;
    bench::printBesidePeer("helper-sweep-24", ours, "fping", *fping);
    std::printf("helper-sweep-24-direct: %.3f s\n", direct);
    return 0;
}
