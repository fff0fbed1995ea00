// The Protocol Statistic window on this machine's own counters: its controls, the rows of each
// protocol, and its list saved and loaded as a ".prs" file.
#include "device/info/CProtocolStatView.h"
#include "tests/support/TempFolder.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CommandIds.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QHeaderView>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Presses the radio buttons of the Protocol Statistic window and checks the rows that each
// protocol puts in the list. The values are live counters that differ by machine and moment, so
// the tests mostly pin row counts, labels and the form of a value. Saving and loading go through
// the window's own commands, with the path queued for the dialog recorder beforehand and a wait
// for the list afterwards. Loaded rows are compared with a copy taken from the list before saving,
// since pressing the button again could show newer counters.
constexpr int kRadioIds[] = {CProtocolStatView::kIpId, CProtocolStatView::kTcpId, CProtocolStatView::kUdpId,
                             CProtocolStatView::kIcmpId};

class ProtocolStatWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
    }
    void TearDown() override { window.close(); }

    QRadioButton* radio(int id) { return qobject_cast<QRadioButton*>(findById(&window, "controlId", id)); }
    // Dereferenced unchecked, so the window must have its list under this id.
    CReportList& list() { return *qobject_cast<CReportList*>(findById(&window, "controlId", CProtocolStatView::kListId)); }

    void saveTo(const std::string& path)
    {
        // Queued before the command is triggered, because the command asks for the path while it
        // runs.
        dialogs.fileAnswers.push_back(path);
        window.commandAction(CommandId::Save)->trigger();
        // Once this wait has succeeded the file is complete and can be read.
        EXPECT_TRUE(waitUntilListSettled(*window.resultList())) << "the list was not saved in time";
    }
    void loadFrom(const std::string& path)
    {
        dialogs.fileAnswers.push_back(path);
        window.commandAction(CommandId::Load)->trigger();
        EXPECT_TRUE(waitUntilListSettled(*window.resultList())) << "the loaded rows were not all shown in time";
    }

    // Declared before the window, so the recorder and the folder outlive it.
    RecordingUserDialogs dialogs;
    TempFolder folder;
    CProtocolStatView window;
};

// Reads the bytes without newline translation. A file that can't be opened gives "" just as an
// empty one does.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST_F(ProtocolStatWindow, OpensWithNoProtocolAndAnEmptyList)
{
    EXPECT_EQ(window.property("templateId").toInt(), 142);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Protocol Statistic"));
    // In the order of kRadioIds, as the loop pairs the two by index.
    const char* texts[] = {"IP", "TCP", "UDP", "ICMP"};
    for (std::size_t i = 0; i < std::size(kRadioIds); ++i) {
        ASSERT_NE(radio(kRadioIds[i]), nullptr) << kRadioIds[i];
        EXPECT_EQ(radio(kRadioIds[i])->text().toStdString(), texts[i]);
        EXPECT_FALSE(radio(kRadioIds[i])->isChecked()) << texts[i];
    }
    EXPECT_EQ(list().rowCount(), 0);
    EXPECT_EQ(window.shownProtocol(), ShownProtocol::None);
    EXPECT_EQ(list().headerItem()->text(0), QStringLiteral("Description"));
    EXPECT_EQ(list().headerItem()->text(1), QStringLiteral("Value"));
    // The two columns share the list's width three to one.
    const int quarter = list().widthUnit(4);
    EXPECT_EQ(list().columnWidth(0), 3 * quarter);
    EXPECT_EQ(list().columnWidth(1), quarter);
    ASSERT_NE(window.commandAction(CommandId::Load), nullptr);
    ASSERT_NE(window.commandAction(CommandId::Save), nullptr);
}

TEST_F(ProtocolStatWindow, EachProtocolShowsItsRows)
{
    struct Case {
        int radioId;
        ShownProtocol protocol;
        int rows;
        const char* first;
        int separatorRow; // -1: none
    };
    // The rows of ICMP are 13 for messages in, the separator at row 13 and 13 for messages out, 27
    // in all. The first TCP label ends in a space, which the comparison includes.
    const Case cases[] = {
        {CProtocolStatView::kIpId, ShownProtocol::Ip, 23, "IP forwarding", -1},
        {CProtocolStatView::kTcpId, ShownProtocol::Tcp, 15, "time-out algorithm ", -1},
        {CProtocolStatView::kUdpId, ShownProtocol::Udp, 5, "received datagrams", -1},
        {CProtocolStatView::kIcmpId, ShownProtocol::Icmp, 27, "number of messages in", 13},
        {CProtocolStatView::kIpId, ShownProtocol::Ip, 23, "IP forwarding", -1}, // again: a fresh list
    };
    for (const auto& c : cases) {
        // The rows are checked right after the click with no wait, so the window must fill its
        // list before the click returns.
        radio(c.radioId)->click();
        EXPECT_TRUE(radio(c.radioId)->isChecked()) << c.first;
        EXPECT_EQ(window.shownProtocol(), c.protocol) << c.first;
        ASSERT_EQ(list().rowCount(), c.rows) << c.first;
        EXPECT_EQ(list().rowTexts(0).value(0).toStdString(), c.first);
        for (int row = 0; row < c.rows; ++row) {
            const QStringList texts = list().rowTexts(row);
            if (row == c.separatorRow) {
                EXPECT_EQ(texts.value(0), QStringLiteral("---- out ------"));
                EXPECT_TRUE(texts.value(1).isEmpty());
            } else if (c.protocol != ShownProtocol::Tcp || row != 0) {
                // The first TCP row is exempt because it names an algorithm. Elsewhere the value
                // must parse as an unsigned number, so an empty or negative text fails.
                bool number = false;
                texts.value(1).toUInt(&number);
                EXPECT_TRUE(number) << c.first << " row " << row << ": " << texts.value(1).toStdString();
            }
        }
    }
    // Relies on the last case being IP again: the list still holds its rows after the loop.
    EXPECT_EQ(list().rowTexts(3).value(1).toStdString(), std::string("0")) << "IP received address errors";
}

TEST_F(ProtocolStatWindow, SavedTcpRowsLoadBackTheSame)
{
    radio(CProtocolStatView::kTcpId)->click();
    const auto shown = list().allRows();
    ASSERT_EQ(shown.size(), 15);
    const std::string path = folder.file("tcp.prs");
    saveTo(path);

    const std::string text = fileText(path);
    // The label keeps its trailing space in the file, and a comma parts it from the value.
    EXPECT_EQ(text.substr(0, text.find('\n')), "time-out algorithm ," + shown[0][1].toStdString());
    // Each of the 15 rows ends in a newline, the last one too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 15);

    // Puts five other rows in the list, so that the comparison below can't pass on rows left from
    // before the load.
    radio(CProtocolStatView::kUdpId)->click();
    loadFrom(path);
    EXPECT_EQ(list().allRows(), shown);
    EXPECT_EQ(list().rowTexts(0).value(0), QStringLiteral("time-out algorithm "));
    EXPECT_EQ(window.shownProtocol(), ShownProtocol::Udp) << "loading changes no radio button";
    EXPECT_TRUE(radio(CProtocolStatView::kUdpId)->isChecked());

    // One request from saving and one from loading; both must offer the same filter and names.
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    for (const auto& request : dialogs.fileRequests) {
        EXPECT_EQ(request.filter, "Protokol Statistic (*.prs)|*.prs||");
        EXPECT_EQ(request.defaultExtension, "prs");
        EXPECT_EQ(request.initialName, "*.prs");
    }
}

TEST_F(ProtocolStatWindow, SavingBeforeAnyProtocolWritesAnEmptyFile)
{
    const std::string path = folder.file("empty.prs");
    saveTo(path);
    std::ifstream written(path, std::ios::binary);
    // Checked first, because fileText would give "" for a file that was never written.
    ASSERT_TRUE(written.good()) << "no file was written";
    EXPECT_EQ(fileText(path), "");
}
