#include "device/app/ControlNames.h"

#include "device/info/CMibBrowserView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetView.h"

#include <array>

namespace {

struct ControlName {
    int templateId;
    int controlId;
    const char* name;
};

// The port fields of both port scans, the MIB browser's agent (its prompt stands below it), the
// terminal and the FTP window's panes, lines and command list.
const std::array<ControlName, 13> kNames{{
    {CNetPortScanView::kTemplateId, CNetPortScanView::kPortListId, "Port list"},
    {CNetPortScanView::kTemplateId, CNetPortScanView::kFirstPortId, "First port"},
    {CNetPortScanView::kTemplateId, CNetPortScanView::kLastPortId, "Last port"},
    {CHostPortScanView::kTemplateId, CHostPortScanView::kPortListId, "Port list"},
    {CHostPortScanView::kTemplateId, CHostPortScanView::kFirstPortId, "First port"},
    {CHostPortScanView::kTemplateId, CHostPortScanView::kLastPortId, "Last port"},
    {CMibBrowserView::kTemplateId, CMibBrowserView::kHostId, "Enter Hostname or IP Address"},
    {CTelnetView::kTemplateId, CTelnetView::kTerminalId, "Terminal"},
    {CFtpView::kTemplateId, CFtpView::kRemoteListId, "Remote files"},
    {CFtpView::kTemplateId, CFtpView::kLocalListId, "Local files"},
    {CFtpView::kTemplateId, CFtpView::kStatusId, "Server reply"},
    {CFtpView::kTemplateId, CFtpView::kRemoteDirectoryId, "Remote folder"},
    {CFtpView::kTemplateId, CFtpView::kActionListId, "Commands"},
}};

} // namespace

QString unlabelledControlName(int templateId, int controlId)
{
    for (const ControlName& entry : kNames) {
        if (entry.templateId == templateId && entry.controlId == controlId)
            return QString::fromLatin1(entry.name);
    }
    return {};
}
