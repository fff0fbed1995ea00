#pragma once

#include "device/results/ResultListFile.h"

class CReportList;
class CToolWindow;

// Save: asks for a file and writes every row of the list. Nothing happens on cancel.
void saveResultListOf(const CReportList& list, ResultFileKind kind);
// Load: asks for an existing file, empties the list and inserts the file's rows one by one.
void loadResultListInto(CReportList& list, ResultFileKind kind);
// Wires the Load and Save buttons of the window's command bar to its result list.
void connectResultListCommands(CToolWindow& window, CReportList& list, ResultFileKind kind);
