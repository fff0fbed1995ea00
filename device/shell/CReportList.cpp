#include "device/shell/CReportList.h"

#include <QHeaderView>
#include <QMouseEvent>

#include <algorithm>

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
    auto* item = new QTreeWidgetItem(texts);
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

void CReportList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    emit listDoubleClicked();
}
