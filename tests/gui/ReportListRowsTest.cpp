// The report list's rows as they wait for a frame, are shown, saved and loaded again: order, texts,
// selection and the bytes of the saved file, for a handful of rows and for 100,000; where numbered
// rows end whatever order their file holds them in; what a Save leaves when it cannot finish.
#include "device/results/ResultListCommands.h"
#include "device/results/ResultListLoad.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/RecordingUserDialogs.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowDriver.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// A row of a numbered file read `index`-th, with the count it carries.
std::string numberedLine(int count, int index)
{
    return std::to_string(count) + " 10.0." + std::to_string(index / 256) + '.' + std::to_string(index % 256) +
           " --- 0 down\n";
}

QStringList numberedRow(int count, int index)
{
    return {QString::number(count), QStringLiteral("10.0.%1.%2").arg(index / 256).arg(index % 256), "---", "0",
            "down"};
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

TEST_F(ReportListRows, LoadedRowsEndWhereInsertingThemOneByOneAtTheirCountsPutsThem)
{
    struct Case {
        const char* name;
        std::vector<int> counts; // in reading order
        std::vector<int> expected; // the reading index of each row, in list order
    };
    const std::vector<Case> cases{
        {"counted up", {1, 2, 3}, {0, 1, 2}},
        // 3 has nothing before it, 2 goes after it, 1 before both.
        {"counted down", {3, 2, 1}, {2, 0, 1}},
        {"all numbered 1", {1, 1, 1, 1}, {3, 2, 1, 0}},
        {"a count past the end appends", {2, 1}, {1, 0}},
        {"repeated high counts", {5, 5, 1, 5}, {2, 0, 1, 3}},
        {"a row between two", {1, 3, 2}, {0, 2, 1}},
        {"a row numbered 0 is left out", {1, 0, 2}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            text += numberedLine(c.counts[i], static_cast<int>(i));
        const std::string path = folder.file("order.nts");
        writeBytes(path, text);
        load(path);
        ASSERT_TRUE(waitUntilListSettled(list));

        QList<QStringList> expected;
        for (const int index : c.expected)
            expected << numberedRow(c.counts[static_cast<std::size_t>(index)], index);
        EXPECT_EQ(list.allRows(), expected);

        // The same file's rows inserted one at a time where they ask to go.
        CReportList oneByOne(kListId);
        oneByOne.addColumns({"count", "Host", "MAC", "RTT ms", "Byte"}, [](int width) {
            return std::vector<int>(5, width / 5);
        });
        for (const LoadedRow& row : parseResultList(text, ResultFileKind::NetworkScan)) {
            QStringList texts;
            for (const std::string& column : row.columns)
                texts << QString::fromStdString(column);
            oneByOne.insertRow(row.position, texts);
        }
        EXPECT_EQ(list.allRows(), oneByOne.allRows()) << "against one by one";
    }
}

TEST_F(ReportListRows, FiftyThousandRowsInTheCostliestOrdersEndWhereTheirCountsPutThem)
{
    constexpr int kRows = 50000;
    struct Case {
        const char* name;
        int (*countOf)(int index);
        // The reading index of the row at `at` once all are in.
        int (*readAt)(int at);
    };
    const Case cases[] = {
        // Each row goes in before every row read before it.
        {"all numbered 1", [](int) { return 1; }, [](int at) { return kRows - 1 - at; }},
        // The first half appends; each row of the second half goes in just before its mirror in
        // the first, so the two halves interleave: the last read, the first, the last but one, ...
        {"counted down", [](int index) { return kRows - index; },
         [](int at) { return at % 2 == 0 ? kRows - 1 - at / 2 : at / 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int i = 0; i < kRows; ++i)
            text += numberedLine(c.countOf(i), i);
        const std::string path = folder.file("costly.nts");
        writeBytes(path, text);
        load(path);
        ASSERT_TRUE(waitUntilListSettled(list, 120000)) << "the load did not end";

        QList<QStringList> expected;
        for (int at = 0; at < kRows; ++at)
            expected << numberedRow(c.countOf(c.readAt(at)), c.readAt(at));
        EXPECT_EQ(list.allRows(), expected);
    }
}

TEST_F(ReportListRows, ATokenOfAMegabyteLoadsAndSavesWhole)
{
    const std::string host(1 << 20, 'h');
    const std::string text = "1 " + host + " --- 0 down\n2 192.0.2.2 --- 0 down\n";
    const std::string path = folder.file("long.nts");
    writeBytes(path, text);
    load(path);
    ASSERT_TRUE(waitUntilListSettled(list));
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowTexts(0).value(1).toStdString(), host);
    EXPECT_EQ(list.rowTexts(1), (QStringList{"2", "192.0.2.2", "---", "0", "down"}));
    EXPECT_EQ(readBytes(save("again.nts")), text);
}

TEST_F(ReportListRows, SaveTakesTheRowsAsTheyStandWhenAsked)
{
    QList<QStringList> rows;
    for (int i = 0; i < 3; ++i)
        rows << scanRow(i);
    appendAsHandedOver(rows);
    const std::string path = folder.file("asked.nts");
    dialogs.fileAnswers.push_back(path);
    saveResultListOf(list, ResultFileKind::NetworkScan);
    // Rows that come and change after the question are the list's, not the file's.
    list.insertRow(3, scanRow(3));
    list.setCell(0, 1, QStringLiteral("changed"));
    ASSERT_TRUE(waitUntilListSettled(list));
    EXPECT_EQ(readBytes(path), scanLines(rows));
}

TEST_F(ReportListRows, ASaveThatCannotFinishLeavesTheOldFileWhole)
{
    QList<QStringList> rows;
    for (int i = 0; i < 100000; ++i)
        rows << scanRow(i);
    const std::string path = folder.file("old.nts");
    writeBytes(path, "1 192.0.2.1 --- 0 down\n");

    // A list that ends while its Save is writing: the save is given up or done, never half.
    {
        auto ending = std::make_unique<CReportList>(kListId);
        ending->addColumns({"count", "Host", "MAC", "RTT ms", "Byte"}, [](int width) {
            return std::vector<int>(5, width / 5);
        });
        for (const QStringList& row : rows)
            ending->insertRow(ending->rowCount(), row);
        dialogs.fileAnswers.push_back(path);
        saveResultListOf(*ending, ResultFileKind::NetworkScan);
    }
    const std::string left = readBytes(path);
    EXPECT_TRUE(left == "1 192.0.2.1 --- 0 down\n" || left == scanLines(rows)) << left.size() << " bytes";

    // A target that cannot be replaced.
    const std::string folderPath = folder.file("a-folder.nts");
    std::filesystem::create_directory(folderPath);
    appendAsHandedOver(rows.mid(0, 3));
    dialogs.fileAnswers.push_back(folderPath);
    saveResultListOf(list, ResultFileKind::NetworkScan);
    ASSERT_TRUE(waitUntilListSettled(list));
    EXPECT_TRUE(std::filesystem::is_directory(folderPath));
    EXPECT_TRUE(dialogs.messages.empty()) << "saving shows no message";

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a-folder.nts", "old.nts"})) << "no temporary file is left";
}

} // namespace
