#pragma once

#include "device/results/ResultListFile.h"
#include "device/shell/window/PackedRowTexts.h"

#include <QObject>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

class CReportList;

// One Save of a result list: the rows are taken on the window's thread as they stand (their texts
// shared with the list, not copied) and a worker writes them to a new file that takes the old
// one's place only once it is whole, so the window goes on painting however long the list is and
// a save that fails leaves the old file as it was. Lives as a child of the list: the list's end
// gives the save up, the old file untouched. Deletes itself when the file is written.
class ResultListSave : public QObject {
    Q_OBJECT
public:
    ResultListSave(const CReportList& list, std::string path, ResultFileKind kind);
    ~ResultListSave() override;
    ResultListSave(const ResultListSave&) = delete;
    ResultListSave& operator=(const ResultListSave&) = delete;

    // A save going on from `list`, or none.
    static const ResultListSave* of(const CReportList& list);
    // Waits, on a worker, until every save of `list` that was going on when `ends` was taken has
    // ended, so that what comes after one (a Load of the file, another Save) sees it whole; false
    // when `stop` was set first.
    using Ends = std::vector<std::shared_future<void>>;
    static Ends endsOf(const CReportList& list);
    static bool waitFor(const Ends& ends, const std::atomic<bool>& stop);

private:
    void write(std::vector<PackedRowTexts> rows, int columns, std::string path, ResultFileKind kind, Ends before);

    std::atomic<bool> stop_{false};
    std::promise<void> ended_;
    std::shared_future<void> end_;
    std::thread worker_;
};
