// ICMP figures of Ping and Network Scan, taken through their real windows (offscreen) inside the
// lab's client namespace (bench/icmp.bench.sh starts it there):
//   echo overhead - mean round-trip time of 50 echoes to an on-link host, against iputils ping
//                   to the same host in the same run; ping6-rtt the same over IPv6 (against
//                   ping -6 -c 50 -i 0.01);
//   sweep floor   - icmp-sweep-8-silent, seconds of a sweep of 8 silent addresses, against
//                   fping -q -r0 -t500 -g over the same addresses in the same run (-fping, -ratio),
//                   and icmp-sweep-floor-ratio, its time over 8 x 500 ms, the one-at-a-time floor.
#include "bench/LabBenchMain.h"
#include "bench/FarBlockSweep.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/IcmpPlatform.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/LabTopology.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kEchoTarget[] = "192.0.2.20"; // lab-host1, on the client's link
constexpr char kEchoTarget6[] = "2001:db8:1::20"; // the same host over IPv6
constexpr int kEchoes = 50;
// Nobody holds these; they lie behind both routers, so no hardware-address lookup waits for them
// and the second router's own failed lookup answers long after the 500 ms are over.
constexpr const char* kSilentBlock[8] = {"203", "0", "113", "50", "203", "0", "113", "57"};
constexpr int kSilentAddresses = 8;
constexpr double kSilentFloorMs = kSilentAddresses * 500.0;
constexpr char kFpingSilent[] = "fping -q -r0 -t500 -g 203.0.113.50 203.0.113.57";

// The kernel's ICMP service, keeping the exact round-trip time of every reply.
class MeasuringPlatform final : public IcmpPlatform {
public:
    explicit MeasuringPlatform(IcmpPlatform& real) : real_(real) {}
    bool openEcho(platform::IcmpFamily family) override { return real_.openEcho(family); }
    void closeEcho() override { real_.closeEcho(); }
    std::vector<std::uint8_t> hardwareAddress(const platform::IcmpAddress& target, std::uint32_t scopeId,
                                              std::chrono::milliseconds wait) override
    {
        return real_.hardwareAddress(target, scopeId, wait);
    }
    std::optional<std::uint32_t> interfaceOfZone(const std::string& zone) override
    {
        return real_.interfaceOfZone(zone);
    }
    EchoAnswer echo(const EchoAttempt& attempt) override
    {
        EchoAnswer answer = real_.echo(attempt);
        if (answer.kind == EchoAnswer::Kind::Reply)
            replyMicroseconds.push_back(answer.roundTripUs);
        return answer;
    }

    std::vector<std::uint32_t> replyMicroseconds;

private:
    IcmpPlatform& real_;
};

// iputils' mean round-trip time in ms for `count` echoes 10 ms apart, or a negative value.
double iputilsMeanMs(const char* target, int count, const char* family = "")
{
    const std::string command =
        std::string("ping ") + family + "-n -q -c " + std::to_string(count) + " -i 0.01 " + target + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double mean = -1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        double minimum = 0, average = 0;
        // "rtt min/avg/max/mdev = 0.031/0.045/0.090/0.010 ms"
        if (std::sscanf(line, "rtt min/avg/max/mdev = %lf/%lf", &minimum, &average) == 2)
            mean = average;
    }
    ::pclose(pipe);
    return mean;
}

// Ping's exact mean round trip of kEchoes replies from `target`, beside iputils ping's (`family`:
// "" or "-6 "), printed under `figure`.
bool echoOverhead(const RecordingUserDialogs& dialogs, const char* figure, const char* target, const char* family)
{
    MeasuringPlatform measuring(icmpPlatform());
    setIcmpPlatform(&measuring);
    CPingView window;
    window.show();
    WindowDriver(window).control<QLineEdit>(CPingView::kHostId)->setText(QString::fromLatin1(target));
    // One echo first, so that the host's hardware address is known before anything is measured.
    WindowDriver(window).control<QLineEdit>(CPingView::kRepliesId)->setText(QStringLiteral("1"));
    WindowDriver(window).runToEnd(CPingView::kStartId, 10000);
    measuring.replyMicroseconds.clear();

    WindowDriver(window).control<QLineEdit>(CPingView::kRepliesId)->setText(QString::number(kEchoes));
    const bool ended = WindowDriver(window).runToEnd(CPingView::kStartId, 60000);
    setIcmpPlatform(nullptr);
    const auto* list = WindowDriver(window).control<CReportList>(CPingView::kListId);
    if (!ended || list->rowCount() != kEchoes || measuring.replyMicroseconds.size() != kEchoes || !dialogs.messages.empty()) {
        std::fprintf(stderr, "%s: the Ping run did not give %d replies\n", figure, kEchoes);
        return false;
    }
    double shownSum = 0;
    for (int row = 0; row < list->rowCount(); ++row)
        shownSum += list->rowTexts(row).value(3).trimmed().toDouble();
    double exactSum = 0;
    for (std::uint32_t microseconds : measuring.replyMicroseconds)
        exactSum += microseconds / 1000.0;
    const double shownMean = shownSum / kEchoes;
    const double exactMean = exactSum / kEchoes;

    const double iputilsMean = iputilsMeanMs(target, kEchoes, family);
    if (iputilsMean <= 0) {
        std::fprintf(stderr, "%s: iputils ping gave no mean round-trip time\n", figure);
        return false;
    }
    std::printf("%s-ping-shown-mean: %.3f ms\n", figure, shownMean);
    std::printf("%s-ping-mean: %.3f ms\n", figure, exactMean);
    std::printf("%s-iputils-mean: %.3f ms\n", figure, iputilsMean);
    std::printf("%s-overhead-ratio: %.2f\n", figure, exactMean / iputilsMean);
    return true;
}

bool sweepFloor(const RecordingUserDialogs& dialogs)
{
    // Each sweep starts with the second router knowing no neighbour of the far link, so that what
    // its lookups for one sweep's addresses left behind does not change the next sweep's waits.
    bench::forgetFarNeighbours();
    CNetScanView window;
    window.show();
    for (std::size_t i = 0; i < 8; ++i)
        WindowDriver(window).control<QLineEdit>(CNetScanView::kOctetIds[i])->setText(QString::fromLatin1(kSilentBlock[i]));
    const auto start = Clock::now();
    const bool ended = WindowDriver(window).runToEnd(CNetScanView::kStartId, 60000);
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto* list = WindowDriver(window).control<CReportList>(CNetScanView::kListId);
    bool allDown = list->rowCount() == kSilentAddresses;
    for (int row = 0; row < list->rowCount(); ++row)
        allDown = allDown && list->rowTexts(row).value(4) == QStringLiteral("down");
    if (!ended || !allDown || !dialogs.messages.empty()) {
        std::fprintf(stderr, "icmp-sweep: the sweep did not give %d silent rows\n", kSilentAddresses);
        return false;
    }
    bench::forgetFarNeighbours();
    const std::optional<double> fping = bench::peerSeconds(kFpingSilent);
    if (!fping)
        return false;
    bench::printBesidePeer("icmp-sweep-8-silent", wallMs / 1000.0, "fping", *fping);
    std::printf("icmp-sweep-floor-ratio: %.3f\n", wallMs / kSilentFloorMs);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::labBenchMain(argc, argv, "icmp benchmarks", "bench/icmp.bench.sh",
                               [](const std::vector<std::string>&, RecordingUserDialogs& dialogs) {
                                   const bool echoed = echoOverhead(dialogs, "icmp-echo", kEchoTarget, "");
                                   const bool echoed6 = echoOverhead(dialogs, "ping6-rtt", kEchoTarget6, "-6 ");
                                   const bool swept = sweepFloor(dialogs);
                                   return echoed && echoed6 && swept ? 0 : 1;
                               });
}
