#include "device/app/ToolMemory.h"

#include "device/app/CMainFrame.h"
#include "device/results/ResultListExport.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CNsLookupView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/window/FieldMemory.h"
#include "device/shell/window/RecentHostCompleter.h"
#include "platform/system/SettingsStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

struct RememberedTool {
    int templateId;
    const char* group;
    std::vector<RememberedField> fields;
    // What an opening handed a host by another tool takes and keeps.
    std::vector<RememberedField> handedOffFields = {};
    // The host field offering the recent hosts, and the button whose press uses the host; a
    // dialog without such a button uses it when it is accepted. 0: none.
    int hostId = 0;
    int usedById = 0;
};

const std::vector<RememberedTool>& rememberedTools()
{
    static const std::vector<RememberedTool> tools = {
        {CPingView::kTemplateId, "Ping",
         {{CPingView::kHostId, "host"}, {CPingView::kPacketSizeId, "packetSize"}, {CPingView::kRepliesId, "replies"}},
         {},
         CPingView::kHostId, CPingView::kStartId},
        {CNetScanView::kTemplateId, "NetworkScan",
         {{CNetScanView::kOctetIds[0], "first1"}, {CNetScanView::kOctetIds[1], "first2"},
          {CNetScanView::kOctetIds[2], "first3"}, {CNetScanView::kOctetIds[3], "first4"},
          {CNetScanView::kOctetIds[4], "last1"}, {CNetScanView::kOctetIds[5], "last2"},
          {CNetScanView::kOctetIds[6], "last3"}, {CNetScanView::kOctetIds[7], "last4"}}},
        {CTraceRouteView::kTemplateId, "TraceRoute",
         {{CTraceRouteView::kHostId, "host"}, {CTraceRouteView::kMaxHopsId, "maxHops"}},
         {},
         CTraceRouteView::kHostId, CTraceRouteView::kStartId},
        {CNetPortScanView::kTemplateId, "NetworkPortScan",
         {{CNetPortScanView::kStartAddressId, "host"}, {CNetPortScanView::kEndAddressId, "endAddress"},
          {CNetPortScanView::kSlowId, "slow"}, {CNetPortScanView::kFastId, "fast"},
          {CNetPortScanView::kListModeId, "listMode"}, {CNetPortScanView::kRangeModeId, "rangeMode"},
          {CNetPortScanView::kPortListId, "ports"}, {CNetPortScanView::kFirstPortId, "firstPort"},
          {CNetPortScanView::kLastPortId, "lastPort"}},
         {},
         CNetPortScanView::kStartAddressId, CNetPortScanView::kStartId},
        // The host port scan keeps nothing: every opening starts from the template's port fields and
        // takes its host from the row it was opened from.
        {CNsLookupView::kTemplateId, "NSLookup", {{CNsLookupView::kHostId, "host"}}, {}, CNsLookupView::kHostId,
         CNsLookupView::kLookupId},
        {CMibBrowserView::kTemplateId, "MibBrowser",
         {{CMibBrowserView::kHostId, "host"},
          {CMibBrowserView::kRememberId, "rememberCommunity"},
          {CMibBrowserView::kCommunityId, "community", "SONDEL_SNMP_COMMUNITY", CMibBrowserView::kRememberId},
          {CMibBrowserView::kObjectIdId, "objectId"}},
         {{CMibBrowserView::kRememberId, "rememberCommunity"},
          {CMibBrowserView::kCommunityId, "community", "SONDEL_SNMP_COMMUNITY", CMibBrowserView::kRememberId}},
         CMibBrowserView::kHostId, CMibBrowserView::kBrowseId},
        // The terminal keeps nothing itself; its connect dialog keeps host and port, and the group
        // is the one "Reset to defaults" of the terminal clears.
        {CTelnetView::kTemplateId, "Telnet", {}, {}},
        {CTelnetConnectDlg::kTemplateId, "Telnet",
         {{CTelnetConnectDlg::kHostId, "host"}, {CTelnetConnectDlg::kPortId, "port"}},
         {},
         CTelnetConnectDlg::kHostId},
        {CFtpView::kTemplateId, "FTP", {{CFtpView::kAsciiId, "ascii"}, {CFtpView::kBinaryId, "binary"}}, {}},
        // The password is never kept (nor is any field that hides what is typed).
        {CFtpLogonDlg::kTemplateId, "FTP",
         {{CFtpLogonDlg::kHostId, "server", "SONDEL_FTP_HOST"},
          {CFtpLogonDlg::kAnonymousId, "anonymous"},
          {CFtpLogonDlg::kUserId, "user"},
          {CFtpLogonDlg::kSecurityId, "security"}},
         {},
         CFtpLogonDlg::kHostId},
    };
    return tools;
}

const RememberedTool* rememberedTool(int templateId)
{
    for (const RememberedTool& tool : rememberedTools()) {
        if (tool.templateId == templateId)
            return &tool;
    }
    return nullptr;
}

// What one window keeps, living as its child.
class WindowMemory : public QObject {
public:
    WindowMemory(QWidget& window, const RememberedTool& tool)
        : QObject(&window),
          memory_(window, tool.group, window.property("handedOff").toBool() ? tool.handedOffFields : tool.fields)
    {
        setObjectName(QStringLiteral("toolMemory"));
        if (tool.hostId != 0) {
            if (auto* host = qobject_cast<QLineEdit*>(controlOf(window, tool.hostId)))
                recent_ = new RecentHostCompleter(*host, std::string(tool.group) + "/recentHosts");
        }
        if (auto* toolWindow = qobject_cast<CToolWindow*>(&window)) {
            connect(toolWindow, &CToolWindow::modalRunBegun, this, [this] { memory_.restore(); });
            connect(toolWindow, &CToolWindow::modalRunEnded, this, [this] { memory_.keep(); });
            QMenu* menu = toolWindow->fileMenu();
            if (!menu->isEmpty())
                menu->addSeparator();
            QAction* reset = menu->addAction(QStringLiteral("Reset to defaults"));
            reset->setProperty("commandId", CommandId::ResetToDefaults);
            connect(reset, &QAction::triggered, this, [this] { memory_.reset(); });
            if (recent_ != nullptr && tool.usedById != 0) {
                if (auto* use = qobject_cast<QAbstractButton*>(controlOf(window, tool.usedById)))
                    connect(use, &QAbstractButton::clicked, recent_, &RecentHostCompleter::recordUse);
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(&window)) {
            restoresOnShow_ = true;
            connect(dialog, &QDialog::accepted, this, [this] {
                memory_.keep();
                if (recent_ != nullptr)
                    recent_->recordUse();
            });
        }
    }

    const FieldMemory& memory() const { return memory_; }

    // A plain dialog sets what it shows as it opens; it shows the kept values after that.
    void shown()
    {
        if (restoresOnShow_)
            memory_.restore();
    }

private:
    FieldMemory memory_;
    RecentHostCompleter* recent_ = nullptr;
    bool restoresOnShow_ = false;
};

// The main window's size, "240x320", kept where a desktop gives it room.
constexpr char kMainSizeKey[] = "MainWindow/size";

void restoreMainSize(QWidget& frame)
{
    const std::optional<std::string> kept = platform::settingsStore().value(kMainSizeKey);
    int width = 0;
    int height = 0;
    if (!kept || std::sscanf(kept->c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return;
    QSize size(width, height);
    if (const QScreen* screen = frame.screen())
        size = size.boundedTo(screen->availableSize());
    frame.resize(size);
}

void keepMainSize(const QWidget& frame)
{
    const std::string size = std::to_string(frame.width()) + "x" + std::to_string(frame.height());
    const std::optional<std::string> kept = platform::settingsStore().value(kMainSizeKey);
    // The first start's size is the default one, which needs no keeping.
    if (kept ? *kept != size : frame.size() != QSize(240, 320))
        platform::settingsStore().change({{kMainSizeKey, size}});
}

} // namespace

ToolMemory::ToolMemory(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    // A JSON export names the settings the list was made with: the window's remembered fields.
    setRunSettings([](QWidget& window) {
        const auto* memory = static_cast<const WindowMemory*>(
            window.findChild<QObject*>(QStringLiteral("toolMemory"), Qt::FindDirectChildrenOnly));
        return memory ? memory->memory().currentValues() : std::vector<std::pair<std::string, std::string>>{};
    });
}

ToolMemory::~ToolMemory()
{
    setRunSettings({});
    qApp->removeEventFilter(this);
}

bool ToolMemory::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Close) || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow())
        return false;
    if (auto* frame = qobject_cast<CMainFrame*>(window)) {
        if (type == QEvent::Show && !frame->property("sizeRestored").toBool()) {
            frame->setProperty("sizeRestored", true);
            restoreMainSize(*frame);
        } else if (type == QEvent::Close) {
            keepMainSize(*frame);
        }
        return false;
    }
    if (type != QEvent::Show)
        return false;
    const QVariant templateId = window->property("templateId");
    if (!templateId.isValid())
        return false;
    const RememberedTool* tool = rememberedTool(templateId.toInt());
    if (tool == nullptr)
        return false;
    auto* memory = static_cast<WindowMemory*>(
        window->findChild<QObject*>(QStringLiteral("toolMemory"), Qt::FindDirectChildrenOnly));
    if (memory == nullptr)
        memory = new WindowMemory(*window, *tool);
    memory->shown();
    return false;
}
