#include "device/shell/window/CReportList.h"

#include "device/shell/net/HardwareVendors.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

namespace {

// A row whose tooltip the list works out when it is asked, so that rows shown before the
// registry list was read get theirs too.
class ReportRow : public QTreeWidgetItem {
public:
    explicit ReportRow(const QStringList& texts) : QTreeWidgetItem(texts) {}

    QVariant data(int column, int role) const override
    {
        if (role == Qt::ToolTipRole) {
            if (const auto* list = qobject_cast<const CReportList*>(treeWidget())) {
                if (QString tip = list->rowToolTip(*this); !tip.isEmpty())
                    return tip;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }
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
    const int row = std::clamp(position, 0, rowCount());
    auto* item = new ReportRow(texts);
    insertTopLevelItem(row, item);
    return row;
}

void CReportList::setCell(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

void CReportList::revealRow(int row)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        scrollToItem(item);
}

void CReportList::deleteAllRows()
{
    clear();
}

int CReportList::rowCount() const
{
    return topLevelItemCount();
}

QStringList CReportList::rowTexts(int row) const
{
    QStringList texts;
    if (const QTreeWidgetItem* item = topLevelItem(row)) {
        for (int column = 0; column < columnCount(); ++column)
            texts << item->text(column);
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

void CReportList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    emit listDoubleClicked();
}
