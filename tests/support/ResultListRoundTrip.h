#pragma once

#include "device/shell/window/CToolWindow.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QList>
#include <QStringList>

#include <string>

class CReportList;

// A window's list through its Save and Load commands, the file questions answered with files in a
// temporary folder.

// Saves `list`, empties it and loads the file back: the rows loaded (none when they did not
// settle within the bound).
QList<QStringList> saveAndLoad(CToolWindow& window, CReportList& list, RecordingUserDialogs& dialogs,
                               const char* fileName);

// Saves the list, loads that file, saves again: both files' bytes and the rows loaded.
struct SavedTwice {
    std::string first;
    std::string second;
    QList<QStringList> loadedRows;
};
SavedTwice saveLoadSave(CToolWindow& window, CReportList& list, RecordingUserDialogs& dialogs,
                        const char* fileName);
