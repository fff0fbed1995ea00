#include "device/scan/CNetPortScanView.h"

#include "common/text/TextHelpers.h"
#include "device/scan/PortScanThreadProc.h"
#include "device/scan/ScanAddressText.h"
#include "device/shell/net/AddressBlock.h"
#include "common/text/qt/QtText.h"
#include "common/ui/UserDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr char kDefaultAddress[] = "192.168.1.1";

} // namespace

CNetPortScanView::CNetPortScanView(QWidget* parent)
    : CPortScanWindow(kTemplateId, {kPortListId, kFirstPortId, kLastPortId, kStopId, kStartId, kProgressId, kListId},
                      "ScanSpeed", ResultFileKind::NetworkPortScan, parent),
      startAddress_(makeEdit(kStartAddressId, QString::fromLatin1(kDefaultAddress))),
      endAddress_(makeEdit(kEndAddressId, QString::fromLatin1(kDefaultAddress)))
{
    setWindowTitle(QStringLiteral("TCP PortScan"));
    int at = 0;
    body()->insertWidget(at++, new QLabel(QStringLiteral("Enter single Host or Start IP Address"), this));
    body()->insertWidget(at++, startAddress_);
    body()->insertWidget(at++, new QLabel(QStringLiteral("Enter End IP Address"), this));
    body()->insertWidget(at++, endAddress_);
}

std::optional<CPortScanWindow::PreparedRun> CNetPortScanView::prepareRun()
{
    // Blanks around a pasted address are no part of it: "192.0.2.1 " is still an address block.
    const std::string startText(texts::trimWhiteSpace(narrowToLowBytes(startAddress_->text())));
    const std::string endText(texts::trimWhiteSpace(narrowToLowBytes(endAddress_->text())));
    const auto refuse = [] {
        userDialogs().message("Invalid Host or IP Entered", "PortScan Status:", MessageIcon::Error);
        return std::nullopt;
    };
    if (startText.empty())
        return refuse();

    auto job = std::make_shared<NetPortScanJob>();
    const std::optional<std::array<int, 4>> start = dottedQuad(startText);
    if (!start) {
        // A name is scanned as one host; the end field does not count.
        job->host = startText;
        endOctets_ = {};
    } else {
        std::array<int, 4> end = endOctets_;
        if (endText.empty())
            end = *start;
        else if (beginsWithDigit(endText))
            end = splitAddressOctets(endText);
        else if (end[0] == 0)
            end = *start; // no earlier end address to keep
        // An address with a first octet 0 would select the walk over a host name that is not
        // there; an octet past 255 names no address.
        if ((*start)[0] == 0 || !octetsInRange(end))
            return refuse();
        if (const auto question = wideBlockQuestion(*start, end);
            question && userDialogs().message(*question, "PortScan Status:", MessageIcon::Question,
                                              MessageButtons::YesNo) != MessageAnswer::Yes)
            return std::nullopt;
        job->startOctets = *start;
        job->endOctets = end;
        endOctets_ = end;
    }
    return PreparedRun{job, [raw = job.get()](ProbeLimits limits) { NetPortScanThreadProc(*raw, limits); }};
}
