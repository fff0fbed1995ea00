#include "tests/support/ResultListRoundTrip.h"

#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QAction>

QList<QStringList> saveAndLoad(CToolWindow& window, CReportList& list, RecordingUserDialogs& dialogs,
                               const char* fileName)
{
    TempFolder folder;
    const std::string path = folder.file(fileName);
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Save)->trigger();
    list.deleteAllRows();
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Load)->trigger();
    if (!waitUntilListSettled(list))
        return {};
    return list.allRows();
}

SavedTwice saveLoadSave(CToolWindow& window, CReportList& list, RecordingUserDialogs& dialogs, const char* fileName)
{
    TempFolder folder;
    const std::string first = folder.file(fileName);
    const std::string second = folder.file(std::string("again-") + fileName);
    dialogs.fileAnswers = {first, first, second};
    window.commandAction(CommandId::Save)->trigger();
    window.commandAction(CommandId::Load)->trigger();
    SavedTwice saved;
    if (waitUntilListSettled(list))
        saved.loadedRows = list.allRows();
    window.commandAction(CommandId::Save)->trigger();
    if (!waitUntilListSettled(list))
        saved.loadedRows.clear();
    saved.first = readBytes(first);
    saved.second = readBytes(second);
    return saved;
}
