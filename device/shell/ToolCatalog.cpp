#include "device/shell/ToolCatalog.h"

#include "device/shell/CAboutDlg.h"
#include "device/shell/CommandIds.h"

ToolFactory toolFactory(int commandId)
{
    switch (commandId) {
    case CommandId::About:
        return [](QWidget* owner) { return std::make_unique<CAboutDlg>(owner); };
    default:
        return {};
    }
}
