// The report list's rows as they wait for a frame, are shown, saved and loaded again: order, texts,
// selection and the bytes of the saved file, for a handful of rows and for 100,000.
#include "device/results/ResultListCommands.h"
#include "device/results/ResultListLoad.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kListId = 1007;

QStringList scanRow(int index)
{
    return {QString::number(index + 1), QStringLiteral("127.0.%1.%2").arg(index / 256).arg(index % 256),
            index % 3 == 0 ? QStringLiteral("---") : QStringLiteral("02:00:00:00:%1:%2").arg(index / 256 % 100, 2, 10, QLatin1Char('0')).arg(index % 100, 2, 10, QLatin1Char('0')),
            QString::number(index % 7), index % 3 == 0 ? QStringLiteral("down") : QStringLiteral("64")};
}

std::string scanLines(const QList<QStringList>& rows)
{
    std::string text;
    for (const QStringList& row : rows)
        text += row.join(QLatin1Char(' ')).toStdString() + '\n';
    return text;
}

class ReportListRows : public ::testing::Test {
protected:
    ReportListRows()
    {
        list.addColumns({"count", "Host", "MAC", "RTT ms", "Byte"}, [](int width) {
            return std::vector<int>(5, width / 5);
        });
        list.resize(240, 320);
        list.show();
    }

    // Appends rows as a sweep hands them over, serving events now and then as the window does.
    void appendAsHandedOver(const QList<QStringList>& rows)
    {
        for (int i = 0; i < rows.size(); ++i) {
            list.revealRow(list.insertRow(list.rowCount(), rows[i]));
            if (i % 97 == 0)
                QApplication::processEvents();
        }
    }

    void select(int row)
    {
        ASSERT_TRUE(waitUntilListSettled(list));
        list.setCurrentItem(list.topLevelItem(row));
    }

    std::string save(const std::string& name)
    {
        const std::string path = folder.file(name);
        dialogs.fileAnswers.push_back(path);
        saveResultListOf(list, ResultFileKind::NetworkScan);
        EXPECT_TRUE(waitUntilListSettled(list, 60000)) << "the list was not saved in time";
        return path;
    }

    void load(const std::string& path)
    {
        dialogs.fileAnswers.push_back(path);
        loadResultListInto(list, ResultFileKind::NetworkScan);
    }

    RecordingUserDialogs dialogs;
    TempFolder folder;
    CReportList list{kListId};
};

TEST_F(ReportListRows, WaitingRowsReadAndChangeAsShownOnesAndKeepTheirPlaces)
{
    list.insertRow(0, scanRow(0));
    ASSERT_TRUE(waitUntilListSettled(list));
    list.insertRow(5, scanRow(2)); // past the end: appends
    list.insertRow(1, scanRow(1)); // between a shown row and a waiting one
    list.insertRow(3, scanRow(3));
    list.setCell(3, 3, QStringLiteral("9"));
    list.setCell(0, 4, QString());
    EXPECT_EQ(list.rowCount(), 4);

    QList<QStringList> expected{scanRow(0), scanRow(1), scanRow(2), scanRow(3)};
    expected[3][3] = QStringLiteral("9");
    expected[0][4] = QString();
    EXPECT_EQ(list.allRows(), expected) << "before the frame";
    ASSERT_TRUE(waitUntilListSettled(list));
    EXPECT_EQ(list.topLevelItemCount(), 4);
    EXPECT_EQ(list.allRows(), expected) << "once shown";
    list.setCell(1, 2, QStringLiteral("02:00:00:00:00:99"));
    expected[1][2] = QStringLiteral("02:00:00:00:00:99");
    EXPECT_EQ(list.allRows(), expected) << "changed once shown";
}

TEST_F(ReportListRows, RowsKeepEmptyLongAndMissingTexts)
{
    const QString longText(70000, QLatin1Char('x')); // longer than a 16-bit offset reaches
    const QList<QStringList> rows{{"", "", "", "", ""}, {"1", longText, "", "2", "3"}, {"4", "5"}};
    appendAsHandedOver(rows);
    ASSERT_TRUE(waitUntilListSettled(list));
    EXPECT_EQ(list.rowTexts(0), rows[0]);
    EXPECT_EQ(list.rowTexts(1), rows[1]);
    EXPECT_EQ(list.rowTexts(2), (QStringList{"4", "5", "", "", ""}));
}

TEST_F(ReportListRows, RowsKeepOrderTextsSelectionAndSavedBytes)
{
    struct Case {
        const char* name;
        int rows;
        int selected;
    };
    for (const Case& c : {Case{"a few", 3, 1}, Case{"100,000", 100000, 99998}}) {
        SCOPED_TRACE(c.name);
        list.deleteAllRows();
        QList<QStringList> rows;
        for (int i = 0; i < c.rows; ++i)
            rows << scanRow(i);
        appendAsHandedOver(rows);
        EXPECT_EQ(list.allRows(), rows);
        select(c.selected);
        EXPECT_EQ(list.firstSelectedRow(), c.selected);

        const std::string saved = save("rows.nts");
        EXPECT_EQ(readBytes(saved), scanLines(rows));

        load(saved);
        ASSERT_TRUE(waitUntilListSettled(list, 60000));
        EXPECT_EQ(list.allRows(), rows);
        select(c.selected);
        EXPECT_EQ(list.firstSelectedRow(), c.selected);
        EXPECT_EQ(readBytes(save("again.nts")), scanLines(rows));
    }
}

TEST_F(ReportListRows, DeletingTheRowsStopsALoadGoingOn)
{
    QList<QStringList> rows;
    for (int i = 0; i < 100000; ++i)
        rows << scanRow(i);
    const std::string path = folder.file("big.nts");
    writeBytes(path, scanLines(rows));

    load(path);
    ASSERT_NE(ResultListLoad::of(list), nullptr);
    list.deleteAllRows();
    list.insertRow(0, scanRow(41));
    ASSERT_TRUE(waitUntilListSettled(list));
    EXPECT_EQ(list.allRows(), QList<QStringList>{scanRow(41)});
}

} // namespace
