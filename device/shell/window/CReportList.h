#pragma once

#include "device/shell/window/PackedRowTexts.h"

#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

// The report-style result list of the tool windows: single selection that stays visible,
// full-row selection, no tree decoration. Rows are inserted at a position like the handheld's
// list control does: a position past the end appends.
//
// Rows appended while the list is unsorted wait for the next frame and are then shown together:
// the view lays out all its rows again after every insertion it is told of, so a row shown on its
// own would cost more the longer the list. Waiting rows count, read and change like shown ones;
// only the view's own items (topLevelItem, selection) are limited to the rows shown.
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
    int insertRow(int position, PackedRowTexts texts);
    // Sets the text of one cell of an existing row.
    void setCell(int row, int column, const QString& text);
    // Redraws the row and scrolls it into view.
    void revealRow(int row);
    void deleteAllRows();
    // Shows every row still waiting for the next frame now.
    void showPendingRows();
    // Rows inserted but not shown yet.
    int pendingRowCount() const { return static_cast<int>(pending_.size()); }

    int rowCount() const;
    QStringList rowTexts(int row) const;
    QList<QStringList> allRows() const;
    // Every row's texts as they stand, in row order, for reading on another thread: a shown row's
    // texts are shared with it rather than copied, so even a long list is taken at once.
    std::vector<PackedRowTexts> rowsSnapshot() const;
    // The first selected row, or -1.
    int firstSelectedRow() const;

    // Rows show a hardware address in `column`: each row's tooltip names its vendor from the
    // registry list, once that list is read.
    void showVendorsOf(int column);
    // The tooltip of `row`: the vendor of its hardware address, or empty.
    QString rowToolTip(const QTreeWidgetItem& row) const;

signals:
    // Any double-click on the list, on a row or below the last one, and Enter on the list: the
    // keyboard's way to open what a row leads to.
    void listDoubleClicked();
    // insertRow() placed a row at `row`, shown or waiting for the frame.
    void rowInserted(int row);
    // deleteAllRows() emptied the list.
    void allRowsDeleted();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Shows at most `most` of the waiting rows, in order, and reveals the last row asked for.
    void showWaitingRows(std::size_t most);
    // Starts the wait before waiting rows are shown.
    void startFrame();

    ColumnWidths columnWidths_;
    // Rows after the shown ones, in order.
    std::vector<PackedRowTexts> pending_;
    // The row to scroll into view once it is shown, or -1.
    int rowToReveal_ = -1;
    QTimer frame_;
    int hardwareAddressColumn_ = -1;
};
