#include "device/results/ResultListSave.h"

#include "device/shell/window/CReportList.h"
#include "common/text/qt/QtText.h"
#include "platform/base/ThreadName.h"

#include <algorithm>
#include <chrono>

ResultListSave::ResultListSave(const CReportList& list, std::string path, ResultFileKind kind)
    : end_(ended_.get_future().share())
{
    // The saves asked for before this one, taken before this one joins them; the save hangs on
    // the list for its life only and changes nothing of it.
    Ends before = endsOf(list);
    setParent(const_cast<CReportList*>(&list));
    worker_ = std::thread([this, rows = list.rowsSnapshot(), columns = list.columnCount(), path = std::move(path), kind,
                           before = std::move(before)]() mutable {
        write(std::move(rows), columns, std::move(path), kind, std::move(before));
    });
    platform::nameThread(worker_, "sondel-save");
}

ResultListSave::~ResultListSave()
{
    stop_.store(true);
    if (worker_.joinable())
        worker_.join();
}

const ResultListSave* ResultListSave::of(const CReportList& list)
{
    return list.findChild<const ResultListSave*>(QString(), Qt::FindDirectChildrenOnly);
}

ResultListSave::Ends ResultListSave::endsOf(const CReportList& list)
{
    Ends ends;
    for (const ResultListSave* save : list.findChildren<const ResultListSave*>(QString(), Qt::FindDirectChildrenOnly))
        ends.push_back(save->end_);
    return ends;
}

bool ResultListSave::waitFor(const Ends& ends, const std::atomic<bool>& stop)
{
    using namespace std::chrono_literals;
    for (const auto& end : ends) {
        while (end.wait_for(10ms) != std::future_status::ready) {
            if (stop.load())
                return false;
        }
    }
    return !stop.load();
}

void ResultListSave::write(std::vector<PackedRowTexts> rows, int columns, std::string path, ResultFileKind kind,
                           Ends before)
{
    // Two saves of one list end in the order they were asked for, so the file holds the later.
    if (waitFor(before, stop_)) {
        ResultListWriter writer(path, kind);
        ResultRow row(static_cast<std::size_t>(std::max(columns, 0)));
        bool written = writer.isOpen();
        for (const PackedRowTexts& texts : rows) {
            if (!written || stop_.load())
                break;
            for (int column = 0; column < columns; ++column)
                row[static_cast<std::size_t>(column)] = narrowToLowBytes(texts.text(column));
            written = writer.add(row);
        }
        // Nothing is said of a file that could not be written, as before: the old one stays.
        if (written && !stop_.load())
            writer.commit();
        else
            writer.abandon();
    }
    ended_.set_value();
    QMetaObject::invokeMethod(this, [this] { deleteLater(); }, Qt::QueuedConnection);
}
