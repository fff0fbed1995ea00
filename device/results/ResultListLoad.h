#pragma once

#include "device/results/ResultListFile.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CReportList;

// One Load of a result file into a list: a worker reads and parses the file and hands the rows
// over in slices, so the window's thread only ever inserts a slice and goes on painting however
// long the file is. Lives as a child of the list; deleting the list's rows (a run, another Load)
// or the list stops it at once. Deletes itself when the file is read.
class ResultListLoad : public QObject {
    Q_OBJECT
public:
    ResultListLoad(CReportList& list, std::string path, ResultFileKind kind);
    ~ResultListLoad() override;
    ResultListLoad(const ResultListLoad&) = delete;
    ResultListLoad& operator=(const ResultListLoad&) = delete;

    // The load going on in `list`, or none.
    static const ResultListLoad* of(const CReportList& list);

private:
    // A list position (or -1 to append) and the row's texts.
    using Slice = std::vector<std::pair<int, QStringList>>;

    void read(std::string path, ResultFileKind kind);
    // Window thread: inserts the slices handed over so far.
    void takeSlices();
    void stop();

    CReportList& list_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<Slice> slices_;
    bool lastSliceHanded_ = false;
    std::thread worker_;
};
