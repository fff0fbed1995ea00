#include "device/results/ResultListCommands.h"

#include "device/results/ResultListExport.h"
#include "device/results/ResultListLoad.h"
#include "device/results/ResultListSave.h"

#include "device/shell/window/CReportList.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/CommandIds.h"

#include <QAction>

void saveResultListOf(const CReportList& list, ResultFileKind kind)
{
    const std::optional<std::string> path = userDialogs().saveFile(resultFileDialog(kind));
    if (!path)
        return;
    new ResultListSave(list, *path, kind);
}

void loadResultListInto(CReportList& list, ResultFileKind kind)
{
    const std::optional<std::string> path = userDialogs().openFile(resultFileDialog(kind));
    if (!path)
        return;
    list.deleteAllRows();
    new ResultListLoad(list, *path, kind);
}

void connectResultListCommands(CToolWindow& window, CReportList& list, ResultFileKind kind)
{
    QObject::connect(window.commandAction(CommandId::Load), &QAction::triggered, &list,
                     [&list, kind] { loadResultListInto(list, kind); });
    QObject::connect(window.commandAction(CommandId::Save), &QAction::triggered, &list,
                     [&list, kind] { saveResultListOf(list, kind); });
    offerExportAndImport(window, list, kind);
}
