// The stepped run, the command bar and the result list of a tool window, proven with a small
// probing window whose probe only waits a little and adds a row.
#include "device/results/ResultListCommands.h"
#include "tests/support/TempFolder.h"
#include "device/shell/window/CReportList.h"
#include "device/shell/window/CToolWindow.h"
#include "device/shell/window/CommandIds.h"
#include "device/shell/window/CProbeToolWindow.h"
#include "platform/system/SoftInputPanel.h"
#include "tests/support/WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <poll.h>

using namespace std::chrono_literals;

namespace {

// Its probe waits on the worker as an echo does (woken by Stop), then the window adds a row.
class TestProbeWindow : public CProbeToolWindow {
public:
    // The tests find the controls by these ids, which each control carries in its "controlId"
    // property.
    static constexpr int kStartId = 32773;
    static constexpr int kStopId = 32774;
    static constexpr int kCountId = 1006;
    static constexpr int kListId = 1007;

    // The default count of 1000 at 20 ms a probe makes a run of about 20 seconds, so a test that
    // presses Stop or closes the window after a few rows still meets a live run.
    explicit TestProbeWindow(QWidget* parent = nullptr)
        : CProbeToolWindow(999, parent),
          count_(new QLineEdit(QStringLiteral("1000"), this)),
          list_(new CReportList(kListId, this))
    {
        loadListToolbar();
        QPushButton* start = makeButton(kStartId, QStringLiteral("Start"), true);
        QPushButton* stop = makeButton(kStopId, QStringLiteral("Stop"));
        // The buttons and the list get their ids as they are made; a plain line edit has to be
        // tagged by hand.
        count_->setProperty("controlId", kCountId);
        body()->addWidget(start);
        body()->addWidget(stop);
        body()->addWidget(count_);
        body()->addWidget(list_);
        followSoftInputPanelRule(count_);
        for (const char* header : {"count", "Host", "MAC", "RTT ms", "Byte"})
            list_->addColumn(QString::fromLatin1(header), 40);
        // The Ping kind decides the ".ics" filter and the names that the save test expects in the
        // file dialog.
        connectResultListCommands(*this, *list_, ResultFileKind::Ping);
        wireRunButtons(start, stop, [this] { onStart(); });
    }

    CReportList* list() const { return list_; }
    // Steps count from 0, so -1 matches none and no step fails. With 2, the steps 0 and 1 add
    // their rows and the third ends the run.
    int failAtStep = -1;
    // How long one probe waits unless it is woken; the time limits in the tests are set against
    // it.
    std::chrono::milliseconds probeTime = 20ms;

private:
    void onStart()
    {
        // A second Start leaves the running job and its rows alone; this must come before the list
        // is cleared.
        if (run().isRunning())
            return;
        // Read here, before the worker starts, and passed on by value, so the worker never touches
        // the widget. Empty or non-numeric text gives 0, which means no probe at all.
        const int limit = count_->text().toInt();
        list_->deleteAllRows();
        auto job = std::make_shared<JobControl>();
        // The walk uses the job through a reference, so the job has to outlive it.
        startRun(job, [this, &record = *job, limit] {
            ProbePipeline::walkOneAtATime(
                record, [limit](int index) { return index < limit; },
                [this](int) {
                    // Waits on the interrupt's descriptor, not in a plain sleep: it returns after
                    // probeTime, or at once when Stop makes the descriptor readable. The interrupt
                    // is used unchecked, so the probe must run on a thread that has a current one.
                    pollfd wake{platform::currentInterrupt()->descriptor(), POLLIN, 0};
                    ::poll(&wake, 1, static_cast<int>(probeTime.count()));
                });
        });
    }

    // Handles one finished probe: 0 lets the run go on, while a failed step abandons the run first
    // and returns 1 without adding a row.
    int onProbeStep(int index) override
    {
        if (index == failAtStep) {
            abandonRun();
            return 1;
        }
        // The count column starts at 1 while the index starts at 0, so index 2 shows as "3".
        showRow(list_, index, {std::to_string(index + 1), "host", "---", " 0", "64"});
        return 0;
    }

    QLineEdit* count_;
    CReportList* list_;
};

} // namespace

TEST(ProbeWindow, StartTwiceGivesOneWorker)
{
    // Taken before the window exists, so whatever thread a run adds shows up as a difference.
    const int threadsBefore = threadCount();
    TestProbeWindow window;
    window.show();
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStartId));
    // The job's address stands for the run: a second worker would come with another job.
    const JobControl* first = window.run().control();
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStartId));
    EXPECT_EQ(window.run().control(), first);
    EXPECT_EQ(threadCount(), threadsBefore + 1);
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStopId));
    // Checked with no wait in between, so Stop must have joined the worker by the time the click
    // returns.
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST(ProbeWindow, StopWithoutARunDoesNothing)
{
    TestProbeWindow window;
    window.show();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStopId));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
    EXPECT_FALSE(window.run().isRunning());
}

TEST(ProbeWindow, StopDuringARunIsPromptAndAddsAtMostOneRow)
{
    TestProbeWindow window;
    window.show();
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStartId));
    // Three rows prove that the run is well under way, with a probe most likely waiting when Stop
    // comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.list()->rowCount() >= 3; }, 5000));

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStopId));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 300ms);
    const int rowsAtStop = window.list()->rowCount();
    // Time for about seven more probes of 20 ms, so a run that had not really stopped would go
    // past the one row allowed below.
    QTest::qWait(150);
    // One step that was already on its way when Stop was pressed may still add its row.
    EXPECT_LE(window.list()->rowCount(), rowsAtStop + 1);
    EXPECT_FALSE(window.run().isRunning());
}

TEST(ProbeWindow, RunToItsEndThenStopDoesNotWait)
{
    TestProbeWindow window;
    window.show();
    auto* count = qobject_cast<QLineEdit*>(findById(&window, "controlId", TestProbeWindow::kCountId));
    count->setText(QStringLiteral("3"));
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStartId));
    // The run has to end by itself here: three probes take about 60 ms, far inside the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.run().isRunning(); }, 5000));
    EXPECT_EQ(window.list()->rowCount(), 3);
    EXPECT_EQ(window.list()->rowTexts(2).first(), QStringLiteral("3"));

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStopId));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);
}

TEST(ProbeWindow, AFailedStepEndsTheRunAndStartWorksAgain)
{
    TestProbeWindow window;
    window.show();
    window.failAtStep = 2;
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStartId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.run().isRunning(); }, 5000));
    // Steps 0 and 1 added rows; step 2 failed before it could.
    EXPECT_EQ(window.list()->rowCount(), 2);

    window.failAtStep = -1;
    auto* count = qobject_cast<QLineEdit*>(findById(&window, "controlId", TestProbeWindow::kCountId));
    count->setText(QStringLiteral("4"));
    ASSERT_TRUE(WindowDriver(window).click(TestProbeWindow::kStartId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.run().isRunning(); }, 5000));
    EXPECT_EQ(window.list()->rowCount(), 4) << "Start cleared the old rows and ran anew";
}

TEST(ProbeWindow, ClosingMidRunLeavesNoThreadBehind)
{
    const int threadsBefore = threadCount();
    {
        auto window = std::make_unique<TestProbeWindow>();
        window->show();
        ASSERT_TRUE(WindowDriver(*window).click(TestProbeWindow::kStartId));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->list()->rowCount() >= 2; }, 5000));
        // Ok closes the window in the middle of a run. The window object still exists at the
        // checks below, so closing alone must end the worker, without help from the destructor.
        window->commandAction(CommandId::Ok)->trigger();
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(threadCount(), threadsBefore);
    }
    // Destroying a window whose run was never stopped joins the worker too.
    {
        auto window = std::make_unique<TestProbeWindow>();
        window->show();
        ASSERT_TRUE(WindowDriver(*window).click(TestProbeWindow::kStartId));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->list()->rowCount() >= 1; }, 5000));
    }
    EXPECT_EQ(threadCount(), threadsBefore);
    QTest::qWait(50); // calls queued for the gone window must be dropped, not run
}

TEST(ToolWindow, CarriesItsIdsAndCoversItsOwner)
{
    QWidget owner;
    // An unusual place and size, so that equal geometry can't come about by a default.
    owner.setGeometry(10, 20, 240, 320);
    owner.show();
    TestProbeWindow window(&owner);
    window.show();
    // 999 is the template id the probing window hands to its base class.
    EXPECT_EQ(window.property("templateId").toInt(), 999);
    EXPECT_EQ(window.geometry(), owner.geometry());
    EXPECT_TRUE(window.isModal());
    ASSERT_NE(window.commandAction(CommandId::Ok), nullptr);
    ASSERT_NE(window.commandAction(CommandId::Load), nullptr);
    ASSERT_NE(window.commandAction(CommandId::Save), nullptr);
    EXPECT_EQ(window.commandBar()->property("toolbarId").toInt(), kListToolbarId);
    EXPECT_EQ(window.commandAction(CommandId::Load)->text(), QStringLiteral("Load"));
}

TEST(ToolWindow, EditFieldsRaiseAndLowerTheSoftInputPanel)
{
    // Declared outside the window's scope, so that its state can still be read after the window is
    // gone.
    FakeSoftInputPanel panel;
    {
        TestProbeWindow window;
        // A focus target that is no edit field, for the focus to move to when it leaves the count.
        auto* other = new QPushButton(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        window.show();
        // Focus events go to widgets of the active window, so the window is made active before the
        // focus is moved.
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        auto* count = findById(&window, "controlId", TestProbeWindow::kCountId);

        count->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedShown);
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedHidden);

        panel.state = 0; // floating: an edit field leaves it alone
        count->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(panel.state, 0u);
        // Raised again by hand, so that the window's end has something to lower.
        panel.state = platform::SoftInputPanel::kDockedShown;
    }
    EXPECT_EQ(panel.state, platform::SoftInputPanel::kDockedHidden) << "a closing window lowers the panel";
}

// Save and Load ask for a path through the dialog recorder, which answers from the queue a test
// fills beforehand; the files live in a temporary folder.
class ResultListCommandsTest : public ::testing::Test {
protected:
    RecordingUserDialogs dialogs;
    TempFolder dir;
};

TEST_F(ResultListCommandsTest, SaveThenLoadGivesTheSameRows)
{
    TestProbeWindow window;
    // The time is padded as the list shows it. The file keeps the pad, hence two spaces before the
    // 5, and loading drops it: " 5" comes back as "5".
    const QList<QStringList> rows = {{"1", "lab-host1", "02:00:00:00:00:14", " 5", "64"},
                                     {"2", "lab-host1", "---", " 5", "down"}};
    for (const QStringList& row : rows)
        window.list()->insertRow(window.list()->rowCount(), row);
    const std::string path = dir.file("list.ics");

    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Save)->trigger();
    // The file is read back below, so the save has to be finished first.
    ASSERT_TRUE(waitUntilListSettled(*window.list()));
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filter, "Ping Scan Files (*.ics)|*.ics||");
    EXPECT_EQ(dialogs.fileRequests[0].initialName, "*.ics");
    EXPECT_EQ(dialogs.fileRequests[0].defaultExtension, "ics");
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "1 lab-host1 02:00:00:00:00:14  5 64\n2 lab-host1 ---  5 down\n");

    window.list()->deleteAllRows();
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*window.list()));
    ASSERT_EQ(window.list()->rowCount(), 2);
    EXPECT_EQ(window.list()->rowTexts(0), (QStringList{"1", "lab-host1", "02:00:00:00:00:14", "5", "64"}));
    EXPECT_EQ(window.list()->rowTexts(1), (QStringList{"2", "lab-host1", "---", "5", "down"}));
    EXPECT_TRUE(dialogs.messages.empty()) << "saving and loading show no message";
}

TEST_F(ResultListCommandsTest, CancelledLoadKeepsTheRows)
{
    TestProbeWindow window;
    window.list()->insertRow(0, {"1", "x"});
    // An empty answer stands for a cancelled dialog.
    dialogs.fileAnswers.push_back(std::nullopt);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*window.list()));
    EXPECT_EQ(window.list()->rowCount(), 1);
}

TEST_F(ResultListCommandsTest, LoadPlacesNumberedRowsByTheirCount)
{
    TestProbeWindow window;
    const std::string path = dir.file("out-of-order.ics");
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before Load reads it. Its rows are in reverse order on purpose: the count decides the place.
    std::ofstream(path) << "2 b 00:01:02:03:04:05 1 64\n1 a --- 0 down\n";
    // This row must be gone afterwards: a load replaces the list and does not add to it.
    window.list()->insertRow(0, {"9", "old"});
    dialogs.fileAnswers.push_back(path);
    window.commandAction(CommandId::Load)->trigger();
    ASSERT_TRUE(waitUntilListSettled(*window.list()));
    ASSERT_EQ(window.list()->rowCount(), 2);
    EXPECT_EQ(window.list()->rowTexts(0).first(), QStringLiteral("1"));
    EXPECT_EQ(window.list()->rowTexts(1).first(), QStringLiteral("2"));
}
