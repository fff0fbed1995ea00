#include "device/scan/CHostPortScanView.h"

#include "device/scan/PortScanThreadProc.h"
#include "device/shell/window/CReportList.h"
#include "common/text/qt/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CHostPortScanView::CHostPortScanView(QWidget* parent)
    : CPortScanWindow(kTemplateId, {kPortListId, kFirstPortId, kLastPortId, kStopId, kStartId, kProgressId, kListId},
                      "Speed:", ResultFileKind::HostPortScan, parent),
      hostStatic_(new QLabel(QStringLiteral("Static"), this)),
      mibBrowser_(toolHandOff().make(HandOff::MibBrowser, *this))
{
    setWindowTitle(QStringLiteral("Scan:"));
    hostStatic_->setProperty("controlId", kHostStaticId);
    hostStatic_->setTextFormat(Qt::PlainText); // a host name from another tool's rows
    // The MIB browser's button goes beside the host it opens for, and the progress bar, which
    // beside three buttons was a square of a few pixels on the handheld's 240, gets a row of its
    // own: without TCP PortScan's address fields there is room for it above the list.
    QPushButton* mib = makeButton(kMibBrowserId, QStringLiteral("MIB Browser"));
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(hostStatic_, 1);
    hostRow->addWidget(mib);
    body()->insertLayout(0, hostRow);
    giveProgressBarARowOfItsOwn();
    connect(mib, &QPushButton::clicked, this, [this] {
        if (mibBrowser_ != nullptr)
            mibBrowser_->open();
    });
}

void CHostPortScanView::beginModalRun()
{
    // Every opening starts from the template's fields, as the MIB browser's does; only the host and
    // the progress stay.
    selectDefaultModes();
    clearPortFields();
    resultList()->deleteAllRows();
    hostStatic_->setText(QStringLiteral("Host:") + host_);
    if (mibBrowser_ != nullptr)
        mibBrowser_->presetFor(host_, QString());
}

std::optional<CPortScanWindow::PreparedRun> CHostPortScanView::prepareRun()
{
    auto job = std::make_shared<HostPortScanJob>();
    job->host = narrowToLowBytes(host_);
    return PreparedRun{job, [raw = job.get()](ProbeLimits limits) { PortScanThreadProc(*raw, limits); }};
}
