#pragma once

#include "device/results/ResultListFile.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CReportList;
class CToolWindow;
class QWidget;

// "Export CSV...", "Export JSON..." and "Import..." in a list window's "File" menu. The window's
// thread only takes the rows as they stand (or, importing, appends a slice at a time); a worker
// formats and writes the file, or reads and parses it, so the window never waits on either.
void offerExportAndImport(CToolWindow& window, CReportList& list, ResultFileKind kind);

// What a window was last run with ("host", "replies", ...), for the settings line of a JSON export.
// The composition root, which knows every window's fields, fills it in; unset, exports carry none.
using RunSettings = std::function<std::vector<std::pair<std::string, std::string>>(QWidget& window)>;
void setRunSettings(RunSettings settings);

// One export or import going on in a list; a child of the list, gone when done. Deleting the list's
// rows (a run, a Load) stops an import, and deleting the list stops either at once.
class ResultListTransfer : public QObject {
    Q_OBJECT
public:
    enum class Format { Csv, JsonLines };
    // Writes the list's rows to `path`.
    ResultListTransfer(CReportList& list, std::string path, ResultFileKind kind, Format format,
                       std::vector<std::pair<std::string, std::string>> settings, std::string protocol);
    // Reads `path` into the (emptied) list.
    ResultListTransfer(CReportList& list, std::string path, ResultFileKind kind);
    ~ResultListTransfer() override;

    // The transfer going on in `list`, or none.
    static const ResultListTransfer* of(const CReportList& list);

signals:
    void finished(bool ok);

private:
    // Takes the list's rows as they stand and hands them to the worker that writes the file.
    void write();
    void appendNextSlice();
    void end(bool ok, const std::string& failure);
    void stop();

    CReportList& list_;
    std::atomic<bool> stop_{false};
    // Written by the import's worker before it hands them over, read by the window's thread after.
    std::vector<QStringList> imported_;
    std::size_t appended_ = 0;
    // An export: what it writes.
    std::string path_;
    ResultFileKind kind_;
    Format format_ = Format::Csv;
    std::vector<std::pair<std::string, std::string>> settings_;
    std::string protocol_;
    std::thread worker_;
};
