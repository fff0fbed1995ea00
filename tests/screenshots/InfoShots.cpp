#include "tests/screenshots/RunSteps.h"
#include "tests/screenshots/ShotWriter.h"
#include "tests/screenshots/Shots.h"

#include "device/app/CMainFrame.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CMibSettingsDlg.h"
#include "device/info/CNsLookupView.h"
#include "device/scan/CNetPortScanView.h"
#include "tests/support/LabResolverFile.h"
#include "tests/support/LabTopology.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace {

void takeNetworkPortScan(ShotContext& context)
{
    CNetPortScanView window(&context.frame);
    window.show();
    const WindowDriver driver(window);
    // The client link: dnsmasq answers on the gateway's port 53, pyftpdlib on lab-host2's 21.
    driver.enterText(CNetPortScanView::kStartAddressId, QString::fromLatin1(lab::kGatewayAddress));
    driver.enterText(CNetPortScanView::kEndAddressId, QString::fromLatin1(lab::kHost2Address));
    driver.control<QRadioButton>(CPortScanWindow::kFastId)->click();
    driver.control<QRadioButton>(CPortScanWindow::kListModeId)->click();
    driver.enterText(CNetPortScanView::kPortListId, QStringLiteral("21,22,23,53,80"));
    if (!scanToFinish(window, CNetPortScanView::kStartId, context.dialogs) || window.resultList()->rowCount() == 0)
        return context.writer.fail("tcp-port-scan", "the scan of the client link found no open port");
    context.writer.save(window, "tcp-port-scan");
}

void takeNsLookup(ShotContext& context)
{
    // The lab's dnsmasq on the gateway, for this process only.
    const lab::LabResolverFile resolver("nameserver 192.0.2.1\noptions timeout:2 attempts:1\n");
    if (!resolver.failure().empty())
        return context.writer.fail("nslookup", "no resolver of the lab: " + resolver.failure());
    CNsLookupView window(&context.frame);
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CNsLookupView::kHostId, QStringLiteral("twin.lab.test"));
    auto* result = driver.control<QLabel>(CNsLookupView::kResultId);
    result->clear();
    driver.click(CNsLookupView::kLookupId);
    if (!waitInEventLoop([&] { return !result->text().isEmpty() && !window.run().isRunning(); }, 10000))
        return context.writer.fail("nslookup", "the lookup of twin.lab.test gave no answer");
    context.writer.save(window, "nslookup");
}

void takeMibBrowser(ShotContext& context)
{
    CMibBrowserView window(&context.frame);
    window.show();
    const WindowDriver driver(window);
    driver.enterText(CMibBrowserView::kHostId, QString::fromLatin1(lab::kFarName));
    driver.enterText(CMibBrowserView::kCommunityId, QStringLiteral("mirlon"));
    // The agent's system group.
    driver.enterText(CMibBrowserView::kObjectIdId, QStringLiteral("1"));
    context.dialogs.reset();
    driver.click(CMibBrowserView::kBrowseId);
    const bool ended = waitInEventLoop(
        [&] {
            const MibBrowseJob* job = window.job();
            return !window.run().isRunning() && (!job || window.resultList()->rowCount() >= job->rowCount.load());
        },
        30000);
    if (!ended || window.resultList()->rowCount() == 0 || !context.dialogs.messages.empty())
        return context.writer.fail("mib-browser", "the walk of lab-far's system group gave no rows");
    // The list shows the rows handed to it at its next frame.
    waitInEventLoop([&] { return window.resultList()->topLevelItemCount() == window.resultList()->rowCount(); }, 5000);
    context.writer.save(window, "mib-browser");

    // The SNMP settings over it, as for a version 3 user at authPriv.
    driver.click(CMibBrowserView::kSettingsId);
    CMibSettingsDlg* settings = window.findChild<CMibSettingsDlg*>();
    if (!settings)
        return context.writer.fail("mib-browser-settings", "the SNMP settings did not open");
    const WindowDriver dialog(*settings);
    dialog.control<QComboBox>(CMibSettingsDlg::kVersionId)->setCurrentIndex(2);
    dialog.enterText(CMibSettingsDlg::kUserId, QStringLiteral("labsha256"));
    dialog.control<QComboBox>(CMibSettingsDlg::kLevelId)->setCurrentIndex(2);
    dialog.control<QComboBox>(CMibSettingsDlg::kAuthProtocolId)->setCurrentIndex(3);
    dialog.enterText(CMibSettingsDlg::kAuthPassphraseId, QStringLiteral("sha256-lab-pass"));
    dialog.control<QComboBox>(CMibSettingsDlg::kPrivProtocolId)->setCurrentIndex(1);
    dialog.enterText(CMibSettingsDlg::kPrivPassphraseId, QStringLiteral("aes256-lab-pass"));
    context.writer.save(*settings, "mib-browser-settings");
    settings->reject();
}

} // namespace

void takeInfoShots(ShotContext& context)
{
    takeNetworkPortScan(context);
    takeNsLookup(context);
    takeMibBrowser(context);
}
