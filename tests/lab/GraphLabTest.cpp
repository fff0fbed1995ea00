// The graphs and rounds over the real network: Trace Route in rounds through the lab's two
// routers beside mtr's report of the same path (hop for hop the same nodes, the same loss and the
// same number of echoes), and Ping's graph of echoes over either family.
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/icmp/TraceRounds.h"
#include "device/icmp/IcmpPlatform.h"
#include "device/shell/net/HostResolution.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/LabCommand.h"
#include "tests/support/MtrReport.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> addressesOf(const QString& hostColumn)
{
    std::vector<std::string> addresses;
    for (const QString& host : hostColumn.split(QLatin1String(kHostSeparator)))
        addresses.push_back(host == QLatin1String(kNoHostText) ? "???" : hostTextAddress(host.toStdString()));
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

class GraphLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        setIcmpPlatform(nullptr);
        setHostResolver(nullptr);
    }
    RecordingUserDialogs dialogs;
};

} // namespace

// Either family: mtr -4 to the far host's IPv4 address, mtr -6 to its IPv6 one.
TEST_F(GraphLab, FiveRoundsThroughBothRoutersEqualMtrsReportHopForHop)
{
    const struct {
        const char* destination;
        const char* family;
    } cases[] = {{lab::kFarAddress, "-4"}, {lab::kFarAddress6, "-6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        const lab::CommandResult mtr = lab::runCommand(std::string("mtr ") + c.family
                                                       + " --report --report-cycles 5 --no-dns " + c.destination);
        ASSERT_EQ(mtr.status, 0) << mtr.output << " (Debian package mtr-tiny)";
        const std::vector<MtrHop> theirs = parseMtrReport(mtr.output);
        ASSERT_EQ(theirs.size(), 3u) << mtr.output;

        CTraceRouteView window;
        window.show();
        WindowDriver(window).enterText(CTraceRouteView::kHostId, c.destination);
        WindowDriver(window).enterText(CTraceRouteView::kRoundsId, "5");
        ASSERT_TRUE(WindowDriver(window).runToEnd(CTraceRouteView::kStartId));
        const QList<QStringList> ours = WindowDriver(window).rows(CTraceRouteView::kListId);

        ASSERT_EQ(ours.size(), static_cast<qsizetype>(theirs.size())) << mtr.output;
        for (std::size_t hop = 0; hop < theirs.size(); ++hop) {
            SCOPED_TRACE("hop " + std::to_string(hop + 1));
            const QStringList& row = ours[static_cast<qsizetype>(hop)];
            std::vector<std::string> expected = theirs[hop].addresses;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(addressesOf(row.value(8)), expected);
            EXPECT_EQ(row.value(1).toStdString(), theirs[hop].loss);
            EXPECT_EQ(row.value(2).toInt(), theirs[hop].sent);
        }
        EXPECT_EQ(addressesOf(ours.back().value(8)), std::vector<std::string>{c.destination});
    }
}

TEST_F(GraphLab, PingsGraphFollowsTheEchoesOfEitherFamilyBehindBothRouters)
{
    for (const char* host : {lab::kFarName, lab::kFarName6}) {
        SCOPED_TRACE(host);
        CPingView window;
        window.show();
        WindowDriver(window).enterText(CPingView::kHostId, host);
        WindowDriver(window).enterText(CPingView::kRepliesId, "50");
        ASSERT_TRUE(WindowDriver(window).runToEnd(CPingView::kStartId));
        const RoundTripStatistics& figures = window.history().statistics();
        EXPECT_EQ(figures.sent(), 50u);
        EXPECT_EQ(figures.lost(), 0u);
        ASSERT_TRUE(figures.worst());
        // The greatest round trip the graph shows is the greatest of the list's rows.
        std::uint32_t greatest = 0;
        for (const QStringList& row : WindowDriver(window).rows(CPingView::kListId))
            greatest = std::max(greatest, static_cast<std::uint32_t>(row.value(3).trimmed().toUInt()));
        EXPECT_EQ(*figures.worst(), greatest);
    }
}
