#include "device/shell/window/CReportList.h"

#include "device/shell/net/HardwareVendors.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>

#include <algorithm>

namespace {

// One frame: rows that arrive faster than this are shown together.
constexpr int kFrameMs = 16;
// The view lays out all its rows again whenever rows are added to it, so a long list shows what
// arrives a little less often: a millisecond more between showings for each this many rows shown
// keeps that work a small share of the window's thread however long the list grows (a /16 of
// 65,024 rows shows its new rows about every 80 ms).
constexpr int kRowsPerLongerFrameMs = 1000;
// The most rows shown in one frame of kFrameMs, so that a frame stays short however many wait;
// a longer frame shows as many more.
constexpr std::size_t kMostRowsPerFrame = 2000;

// No view shows more of a text than this, however wide its column: a longer text (a file may
// hold a token of any length) is laid out, measured and painted by its start alone, so that
// showing it costs the same as showing a short one. The row keeps the whole text.
constexpr qsizetype kMostCharactersShown = 4096;

// A row that holds its texts packed, and works out its tooltip when it is asked, so that rows
// shown before the registry list was read get theirs too.
class ReportRow : public QTreeWidgetItem {
public:
    explicit ReportRow(PackedRowTexts texts) : texts_(std::move(texts)) {}

    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return column < texts_.count() ? QVariant(texts_.textStart(column, kMostCharactersShown)) : QVariant();
        if (role == Qt::ToolTipRole) {
            if (const auto* list = qobject_cast<const CReportList*>(treeWidget())) {
                if (QString tip = list->rowToolTip(*this); !tip.isEmpty())
                    return tip;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        if (column < 0)
            return;
        texts_.setText(column, value.toString());
        emitDataChanged();
    }

    const PackedRowTexts& texts() const { return texts_; }

private:
    PackedRowTexts texts_;
};

} // namespace

CReportList::CReportList(int controlId, QWidget* parent) : QTreeWidget(parent)
{
    setProperty("controlId", controlId);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setColumnCount(0);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    frame_.setSingleShot(true);
    connect(&frame_, &QTimer::timeout, this, [this] {
        showWaitingRows(kMostRowsPerFrame * static_cast<std::size_t>(frame_.interval()) / kFrameMs);
    });
}

int CReportList::widthUnit(int parts) const
{
    return viewport()->width() / parts;
}

void CReportList::addColumns(const QStringList& headers, ColumnWidths widths)
{
    for (const QString& header : headers)
        addColumn(header, 0);
    columnWidths_ = std::move(widths);
    applyColumnWidths();
}

void CReportList::applyColumnWidths()
{
    if (!columnWidths_)
        return;
    const std::vector<int> widths = columnWidths_(viewport()->width());
    for (int column = 0; column < static_cast<int>(widths.size()) && column < columnCount(); ++column)
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void CReportList::addColumn(const QString& header, int width)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, header);
    setColumnWidth(column, width);
}

int CReportList::insertRow(int position, const QStringList& texts)
{
    return insertRow(position, PackedRowTexts(texts));
}

int CReportList::insertRow(int position, PackedRowTexts texts)
{
    const int row = std::clamp(position, 0, rowCount());
    const int shown = topLevelItemCount();
    if (row < shown || isSortingEnabled()) {
        // Rows among the shown ones, and rows of a sorted list, whose place only the view knows.
        showPendingRows();
        insertTopLevelItem(row, new ReportRow(std::move(texts)));
        emit rowInserted(row);
        return row;
    }
    pending_.insert(pending_.begin() + (row - shown), std::move(texts));
    if (!frame_.isActive())
        startFrame();
    emit rowInserted(row);
    return row;
}

void CReportList::setCell(int row, int column, const QString& text)
{
    const int shown = topLevelItemCount();
    if (row >= shown && row < rowCount()) {
        pending_[static_cast<std::size_t>(row - shown)].setText(column, text);
        return;
    }
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

void CReportList::revealRow(int row)
{
    if (row >= topLevelItemCount()) {
        rowToReveal_ = row;
        return;
    }
    if (QTreeWidgetItem* item = topLevelItem(row))
        scrollToItem(item);
}

void CReportList::deleteAllRows()
{
    frame_.stop();
    pending_.clear();
    rowToReveal_ = -1;
    clear();
    emit allRowsDeleted();
}

void CReportList::showPendingRows()
{
    showWaitingRows(pending_.size());
}

void CReportList::showWaitingRows(std::size_t most)
{
    const std::size_t count = std::min(most, pending_.size());
    if (count > 0) {
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<qsizetype>(count));
        for (std::size_t i = 0; i < count; ++i)
            items << new ReportRow(std::move(pending_[i]));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
        insertTopLevelItems(topLevelItemCount(), items);
    }
    if (rowToReveal_ >= 0 && rowToReveal_ < topLevelItemCount()) {
        scrollToItem(topLevelItem(rowToReveal_));
        rowToReveal_ = -1;
    }
    if (!pending_.empty())
        startFrame();
}

void CReportList::startFrame()
{
    frame_.start(kFrameMs + topLevelItemCount() / kRowsPerLongerFrameMs);
}

int CReportList::rowCount() const
{
    return topLevelItemCount() + static_cast<int>(pending_.size());
}

QStringList CReportList::rowTexts(int row) const
{
    QStringList texts;
    const int shown = topLevelItemCount();
    const PackedRowTexts* packed = nullptr;
    if (row >= shown && row < rowCount())
        packed = &pending_[static_cast<std::size_t>(row - shown)];
    else if (const auto* shownRow = dynamic_cast<const ReportRow*>(topLevelItem(row)))
        packed = &shownRow->texts();
    else if (const QTreeWidgetItem* item = topLevelItem(row)) {
        for (int column = 0; column < columnCount(); ++column)
            texts << item->text(column);
        return texts;
    }
    if (packed) {
        for (int column = 0; column < columnCount(); ++column)
            texts << packed->text(column);
    }
    return texts;
}

QList<QStringList> CReportList::allRows() const
{
    QList<QStringList> rows;
    for (int row = 0; row < rowCount(); ++row)
        rows << rowTexts(row);
    return rows;
}

std::vector<PackedRowTexts> CReportList::rowsSnapshot() const
{
    std::vector<PackedRowTexts> rows;
    rows.reserve(static_cast<std::size_t>(rowCount()));
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        if (const auto* reportRow = dynamic_cast<const ReportRow*>(item))
            rows.push_back(reportRow->texts());
        else
            rows.emplace_back(rowTexts(row));
    }
    rows.insert(rows.end(), pending_.begin(), pending_.end());
    return rows;
}

int CReportList::firstSelectedRow() const
{
    int first = -1;
    for (const QTreeWidgetItem* item : selectedItems()) {
        const int row = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

void CReportList::showVendorsOf(int column)
{
    hardwareAddressColumn_ = column;
}

QString CReportList::rowToolTip(const QTreeWidgetItem& row) const
{
    if (hardwareAddressColumn_ < 0)
        return {};
    const std::string vendor = HardwareVendors::vendorIfRead(row.text(hardwareAddressColumn_).toStdString());
    return QString::fromStdString(vendor);
}

bool CReportList::viewportEvent(QEvent* event)
{
    // The list is read while the pointer rests on the rows, before any tooltip is asked for.
    if (event->type() == QEvent::Enter && hardwareAddressColumn_ >= 0)
        HardwareVendors::prepare();
    return QTreeWidget::viewportEvent(event);
}

void CReportList::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the current row as a double-click does, and is not left to press the
    // window's default button (which would start a new run over the rows). A list whose rows
    // open nothing leaves Enter to the window, as before.
    static const QMetaMethod opened = QMetaMethod::fromSignal(&CReportList::listDoubleClicked);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isSignalConnected(opened)) {
        if (QTreeWidgetItem* item = currentItem(); item && !item->isSelected())
            item->setSelected(true);
        emit listDoubleClicked();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CReportList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    emit listDoubleClicked();
}
