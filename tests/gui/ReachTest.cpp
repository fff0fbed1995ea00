// Every window without a mouse and without eyes: each control with an id has an accessible name
// and description, and Tab walks each tool in the order it is laid out to what starts its work
// and to its results.
#include "device/app/CMainFrame.h"
#include "tests/gui/EveryWindow.h"
#include "tests/support/FakeSoftInputPanel.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

std::string idOf(const QWidget* widget)
{
    return std::string(widget->metaObject()->className()) + " id "
           + std::to_string(widget->property("controlId").toInt());
}

// The window opened over the main window and made active, as a menu command opens it.
struct OpenWindow {
    explicit OpenWindow(const WindowCase& c) : window(c.make(&owner))
    {
        owner.show();
        window->show();
        if (window->layout())
            window->layout()->activate();
        window->activateWindow();
        QApplication::processEvents();
    }
    FakeSoftInputPanel panel;
    RecordingUserDialogs dialogs;
    CMainFrame owner;
    std::unique_ptr<QDialog> window;
};

// The controls that Tab reaches from the window's first focus, in order, once round.
std::vector<QWidget*> tabRoad(QDialog& window)
{
    std::vector<QWidget*> road;
    QWidget* first = window.focusWidget() ? window.focusWidget() : window.nextInFocusChain();
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int i = 0; i < 80; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || (i > 0 && focused == road.front()))
            break;
        road.push_back(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return road;
}

// The control with an id that `widget` is or is part of (an editable box's line, a page bar).
int controlIdAround(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property("controlId").isValid())
            return w->property("controlId").toInt();
        if (w->isWindow())
            break;
    }
    return 0;
}

} // namespace

TEST(Reach, EveryControlWithAnIdHasAnAccessibleNameAndDescriptionFromItsLabel)
{
    for (const WindowCase& c : kEveryWindow) {
        SCOPED_TRACE(c.name);
        OpenWindow open(c);
        int controls = 0;
        for (QWidget* control : open.window->findChildren<QWidget*>()) {
            if (control->window() != open.window.get() || !control->property("controlId").isValid())
                continue;
            SCOPED_TRACE(idOf(control));
            ++controls;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty());
            EXPECT_NE(accessible->text(QAccessible::Name), QString::fromLatin1(control->metaObject()->className()))
                << "a name a user can understand";
            EXPECT_NE(accessible->text(QAccessible::Description), QString::fromLatin1(control->metaObject()->className()));
            EXPECT_FALSE(accessible->text(QAccessible::Description).trimmed().isEmpty());
        }
        EXPECT_GT(controls, 0);
    }
}

TEST(Reach, AFieldIsNamedByItsLabelAndTheLabelIsItsBuddy)
{
    OpenWindow open(kEveryWindow[2]); // Ping
    QWidget* host = nullptr;
    for (QLineEdit* edit : open.window->findChildren<QLineEdit*>()) {
        if (edit->property("controlId").toInt() == CPingView::kHostId)
            host = edit;
    }
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->accessibleName(), QStringLiteral("Enter IP Address or Host Name"));
    EXPECT_EQ(host->accessibleDescription(), QStringLiteral("Enter IP Address or Host Name:"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(host);
    const auto labelled = accessible->relations(QAccessible::Label);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled.front().first->text(QAccessible::Name), QStringLiteral("Enter IP Address or Host Name:"));
}

TEST(Reach, TabWalksEachWindowInLayoutOrderToWhatStartsItsWorkAndToItsResults)
{
    for (const WindowCase& c : kEveryWindow) {
        SCOPED_TRACE(c.name);
        OpenWindow open(c);
        const std::vector<QWidget*> road = tabRoad(*open.window);
        ASSERT_FALSE(road.empty());
        std::vector<int> ids;
        for (QWidget* step : road)
            ids.push_back(controlIdAround(step));
        const std::set<int> reached(ids.begin(), ids.end());
        if (c.startId != 0) {
            EXPECT_TRUE(reached.count(c.startId)) << "Start is not on the road";
        }
        for (const int results : {c.resultsId, c.otherResultsId}) {
            if (results != 0) {
                EXPECT_TRUE(reached.count(results)) << "the results " << results << " are not on the road";
            }
        }
        // Every command bar button is on the road too, so Load, Save and OK need no mouse.
        for (QToolBar* bar : open.window->findChildren<QToolBar*>()) {
            if (bar->window() != open.window.get())
                continue;
            for (QAction* action : bar->actions()) {
                SCOPED_TRACE("command " + action->text().toStdString());
                EXPECT_NE(std::find(road.begin(), road.end(), bar->widgetForAction(action)), road.end());
            }
        }
        // Laid-out order: going down the road never goes back up the window by more than a row,
        // except from the last control to the first (the pages of a window start again at their
        // top).
        int wentUp = 0;
        for (std::size_t i = 1; i < road.size(); ++i) {
            const int before = road[i - 1]->mapTo(open.window.get(), QPoint(0, 0)).y();
            const int after = road[i]->mapTo(open.window.get(), QPoint(0, 0)).y();
            if (after + road[i]->height() < before)
                ++wentUp;
        }
        EXPECT_LE(wentUp, 1) << "the road jumps back up the window";
    }
}
