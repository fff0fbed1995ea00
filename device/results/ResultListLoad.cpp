#include "device/results/ResultListLoad.h"

#include "device/results/RowPlacement.h"
#include "device/shell/window/CReportList.h"
#include "platform/base/ThreadName.h"

#include <algorithm>

namespace {

// Rows a slice holds. Appending a slice to the list's waiting rows is quick, and the list shows
// what waits frame by frame; one slice a turn of the event loop keeps the window's thread free
// between slices however long the file is.
constexpr std::size_t kRowsPerSlice = 1000;

} // namespace

ResultListLoad::ResultListLoad(CReportList& list, std::string path, ResultFileKind kind)
    : QObject(&list), list_(list)
{
    connect(&list, &CReportList::allRowsDeleted, this, [this] {
        stop();
        deleteLater();
    });
    // A Save of this list just asked for may still be writing the file.
    worker_ = std::thread([this, path = std::move(path), kind, saves = ResultListSave::endsOf(list)]() mutable {
        read(std::move(path), kind, saves);
    });
    platform::nameThread(worker_, "sondel-load");
}

ResultListLoad::~ResultListLoad()
{
    stop();
}

const ResultListLoad* ResultListLoad::of(const CReportList& list)
{
    return list.findChild<const ResultListLoad*>(QString(), Qt::FindDirectChildrenOnly);
}

void ResultListLoad::stop()
{
    stop_.store(true);
    if (worker_.joinable())
        worker_.join();
}

void ResultListLoad::read(std::string path, ResultFileKind kind, const ResultListSave::Ends& saves)
{
    std::vector<int> positions;
    std::vector<PackedRowTexts> read;
    if (ResultListSave::waitFor(saves, stop_)) {
        loadResultList(
            path, kind,
            [&positions, &read](const LoadedRow& loaded) {
                positions.push_back(loaded.position);
                // Packed here, so the window's thread only moves the row into the list.
                read.push_back(PackedRowTexts::fromBytes(loaded.columns));
            },
            stop_);
    }
    if (stop_.load())
        return;
    // Each row goes where inserting the rows one by one at their positions would put it; the
    // window is handed them in that order and only ever appends.
    const std::vector<std::size_t> order = finalRowOrder(positions);
    rows_.reserve(read.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
        rows_.push_back(std::move(read[order[at]]));
        if (order[at] + 1 == order.size())
            lastReadAt_ = at;
    }
    QMetaObject::invokeMethod(this, [this] { appendNextSlice(); }, Qt::QueuedConnection);
}

void ResultListLoad::appendNextSlice()
{
    if (stop_.load())
        return;
    if (appended_ == 0)
        firstRow_ = list_.rowCount();
    const std::size_t end = std::min(rows_.size(), appended_ + kRowsPerSlice);
    for (; appended_ < end; ++appended_)
        list_.revealRow(list_.insertRow(list_.rowCount(), std::move(rows_[appended_])));
    if (appended_ < rows_.size()) {
        QMetaObject::invokeMethod(this, [this] { appendNextSlice(); }, Qt::QueuedConnection);
        return;
    }
    // The row read last is the one scrolled to at the end, as when each went in where it goes.
    if (!rows_.empty())
        list_.revealRow(firstRow_ + static_cast<int>(lastReadAt_));
    deleteLater();
}
