#pragma once

#include "device/results/ResultListFile.h"

class CReportList;
class CToolWindow;

// Save: asks for a file and has a worker write every row of the list as it stands now. Nothing
// happens on cancel.
void saveResultListOf(const CReportList& list, ResultFileKind kind);
// Load: asks for an existing file, empties the list and has a worker read the file's rows, which
// the list is then handed in slices.
void loadResultListInto(CReportList& list, ResultFileKind kind);
// Wires the Load and Save buttons of the window's command bar to its result list.
void connectResultListCommands(CToolWindow& window, CReportList& list, ResultFileKind kind);
