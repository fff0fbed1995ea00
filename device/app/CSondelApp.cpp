#include "device/app/CSondelApp.h"

#include "device/app/CMainFrame.h"
#include "device/app/ToolCatalog.h"
#include "common/ui/UserDialogs.h"
#include "platform/net/SocketLayer.h"

#include <QCoreApplication>

CSondelApp::CSondelApp() = default;
CSondelApp::~CSondelApp() = default;

bool CSondelApp::InitInstance()
{
    if (!platform::socketLayerWorks()) {
        userDialogs().message(kSocketFailure, "sondel", MessageIcon::Error);
        return false;
    }
    QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsKey));
    fillToolHandOff(toolHandOff());
    mainFrame_ = std::make_unique<CMainFrame>();
    mainFrame_->show();
    return true;
}
