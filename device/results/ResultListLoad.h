#pragma once

#include "device/results/ResultListFile.h"
#include "device/results/ResultListSave.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

class CReportList;

// One Load of a result file into a list: a worker reads and parses the file and works out where
// every row ends, so the window's thread only ever appends a slice of rows in their final order
// and goes on painting however long the file is and whatever order it holds its rows in. Lives as
// a child of the list; deleting the list's rows (a run, another Load) or the list stops it at
// once. Deletes itself when the last row is handed to the list.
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
    void read(std::string path, ResultFileKind kind, const ResultListSave::Ends& saves);
    // Window thread: appends the next slice of rows and asks for the one after it.
    void appendNextSlice();
    void stop();

    CReportList& list_;
    std::atomic<bool> stop_{false};
    // Written by the worker before it asks for the first slice, read by the window's thread only
    // after: the queued call hands them over.
    std::vector<PackedRowTexts> rows_;
    // Where the row read last ends, which the list shows once all are in.
    std::size_t lastReadAt_ = 0;
    std::size_t appended_ = 0;
    // Where the first row went: the list's end when the first slice was appended.
    int firstRow_ = 0;
    std::thread worker_;
};
