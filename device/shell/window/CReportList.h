#pragma once

#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <vector>

// The report-style result list of the tool windows: single selection that stays visible,
// full-row selection, no tree decoration. Rows are inserted at a position like the handheld's
// list control does: a position past the end appends.
class CReportList : public QTreeWidget {
    Q_OBJECT
public:
    explicit CReportList(int controlId, QWidget* parent = nullptr);

    // w for the column widths: the list's client width divided by `parts` (integer division).
    int widthUnit(int parts) const;
    void addColumn(const QString& header, int width);
    // The column widths as a function of the list's client width.
    using ColumnWidths = std::function<std::vector<int>(int clientWidth)>;
    // Adds the columns with widths from `widths`, applied now and by applyColumnWidths(): only
    // once the tool window is laid out does the list know its real client width.
    void addColumns(const QStringList& headers, ColumnWidths widths);
    // Sets the column widths from the list's client width now.
    void applyColumnWidths();

    // Inserts a row with `texts` at `position` (clamped to 0..rowCount) and returns its index.
    int insertRow(int position, const QStringList& texts);
    // Sets the text of one cell of an existing row.
    void setCell(int row, int column, const QString& text);
    // Redraws the row and scrolls it into view.
    void revealRow(int row);
    void deleteAllRows();

    int rowCount() const;
    QStringList rowTexts(int row) const;
    QList<QStringList> allRows() const;
    // The first selected row, or -1.
    int firstSelectedRow() const;

    // Rows show a hardware address in `column`: each row's tooltip names its vendor from the
    // registry list, once that list is read.
    void showVendorsOf(int column);
    // The tooltip of `row`: the vendor of its hardware address, or empty.
    QString rowToolTip(const QTreeWidgetItem& row) const;

signals:
    // Any double-click on the list, on a row or below the last one.
    void listDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    ColumnWidths columnWidths_;
    int hardwareAddressColumn_ = -1;
};
