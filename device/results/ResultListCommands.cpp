#include "device/results/ResultListCommands.h"

#include "device/results/ResultListExport.h"
#include "device/results/ResultListLoad.h"

#include "device/shell/window/CReportList.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/CommandIds.h"
#include "common/text/qt/QtText.h"

#include <QAction>

void saveResultListOf(const CReportList& list, ResultFileKind kind)
{
    const std::optional<std::string> path = userDialogs().saveFile(resultFileDialog(kind));
    if (!path)
        return;
    std::vector<ResultRow> rows;
    rows.reserve(static_cast<std::size_t>(list.rowCount()));
    for (const QStringList& texts : list.allRows()) {
        ResultRow row;
        for (const QString& text : texts)
            row.push_back(narrowToLowBytes(text));
        rows.push_back(std::move(row));
    }
    saveResultList(*path, rows, kind);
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
