#include "device/results/ResultListLoad.h"

#include "device/shell/window/CReportList.h"
#include "common/text/qt/QtText.h"
#include "platform/base/ThreadName.h"

namespace {

// Rows a slice holds. The worker hands its rows over in slices rather than one by one or all at
// once: one by one would queue a call per row, all at once would hold the window's thread for
// the whole file; a slice keeps each insertion well inside one frame.
constexpr std::size_t kRowsPerSlice = 1000;

} // namespace

ResultListLoad::ResultListLoad(CReportList& list, std::string path, ResultFileKind kind)
    : QObject(&list), list_(list)
{
    connect(&list, &CReportList::allRowsDeleted, this, [this] {
        stop();
        deleteLater();
    });
    worker_ = std::thread([this, path = std::move(path), kind]() mutable { read(std::move(path), kind); });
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

void ResultListLoad::read(std::string path, ResultFileKind kind)
{
    Slice slice;
    const auto hand = [this, &slice](bool last) {
        {
            std::lock_guard lock(mutex_);
            slices_.push_back(std::move(slice));
            lastSliceHanded_ = last;
        }
        slice = Slice();
        QMetaObject::invokeMethod(this, [this] { takeSlices(); }, Qt::QueuedConnection);
    };
    loadResultList(
        path, kind,
        [&slice, &hand](const LoadedRow& loaded) {
            QStringList texts;
            texts.reserve(static_cast<qsizetype>(loaded.columns.size()));
            for (const std::string& column : loaded.columns)
                texts << widenBytes(column);
            slice.emplace_back(loaded.position, std::move(texts));
            if (slice.size() == kRowsPerSlice)
                hand(false);
        },
        stop_);
    hand(true);
}

void ResultListLoad::takeSlices()
{
    if (stop_.load())
        return;
    Slice slice;
    bool last = false;
    {
        std::lock_guard lock(mutex_);
        if (slices_.empty())
            return;
        slice = std::move(slices_.front());
        slices_.erase(slices_.begin());
        last = lastSliceHanded_ && slices_.empty();
    }
    for (auto& [position, texts] : slice)
        list_.revealRow(list_.insertRow(position < 0 ? list_.rowCount() : position, texts));
    if (last)
        deleteLater();
}
