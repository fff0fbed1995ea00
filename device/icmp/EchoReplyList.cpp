#include "device/icmp/EchoReplyList.h"

#include "device/shell/window/CReportList.h"

#include <vector>

namespace {

constexpr int kMacColumn = 2; // count, Host, MAC, ...

} // namespace

void setUpEchoReplyList(CReportList& list)
{
    list.addColumns({"count", "Host", "MAC", "RTT ms", "Byte"}, [](int clientWidth) {
        const int w = clientWidth / 7;
        return std::vector<int>{w, 3 * w, 4 * w, w, w};
    });
    list.showVendorsOf(kMacColumn);
}
