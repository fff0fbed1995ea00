// Every tool window and dialog on the handheld's 240 x 320 screen at the program's font: each
// opens within the screen, and each of its controls (the command bar's buttons and drop-down
// list among them) is shown whole, inside the screen, not hidden, not cut off by its parent and
// not squeezed below the size its text needs.
#include "device/app/CMainFrame.h"
#include "device/icmp/CNetScanView.h"
#include "device/icmp/CPingView.h"
#include "device/icmp/CTraceRouteView.h"
#include "device/info/CMibBrowserView.h"
#include "device/info/CNsLookupView.h"
#include "device/info/CProtocolStatView.h"
#include "device/scan/CHostPortScanView.h"
#include "device/scan/CNetPortScanView.h"
#include "device/sessions/ftp/CFtpLogonDlg.h"
#include "device/sessions/ftp/CFtpView.h"
#include "device/sessions/telnet/CTelnetConnectDlg.h"
#include "device/sessions/telnet/CTelnetView.h"
#include "device/shell/window/CAboutDlg.h"
#include "device/shell/window/CToolWindow.h"
#include "tests/gui/EveryWindow.h"
#include "tests/support/FakeSoftInputPanel.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

const QRect kScreen(0, 0, 240, 320);

// What the user works with or reads: each must be seen whole.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QLabel*>(widget)
           || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QProgressBar*>(widget)
           || qobject_cast<const QTextEdit*>(widget) || !widget->property("controlId").isNull();
}

bool isInsideAnotherControl(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(parent) || qobject_cast<const QComboBox*>(parent)
            || qobject_cast<const QTextEdit*>(parent) || qobject_cast<const QLineEdit*>(parent))
            return true;
    }
    return false;
}

// What of `widget` its parents leave to be seen, in the window's coordinates.
QRect visiblePart(const QWidget* widget, const QWidget* window)
{
    QRect seen(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget())
        seen &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return seen & window->rect();
}

// A name for messages: the control's id, else its kind and text.
std::string nameOf(const QWidget* widget)
{
    std::string name = widget->metaObject()->className();
    if (!widget->property("controlId").isNull())
        name += " id " + std::to_string(widget->property("controlId").toInt());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += " \"" + button->text().toStdString() + "\"";
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        name += " \"" + label->text().toStdString() + "\"";
    return name;
}

void expectWhollySeen(const QWidget* control, const QWidget* window)
{
    SCOPED_TRACE(nameOf(control));
    EXPECT_FALSE(control->isHidden()) << "hidden";
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    EXPECT_TRUE(kScreen.contains(place)) << "outside the screen at " << place.x() << "," << place.y() << " "
                                         << place.width() << "x" << place.height();
    EXPECT_EQ(visiblePart(control, window), place) << "cut off by its parent";
    // A button or a one-line label narrower than its text shows only part of it. A push button
    // needs its text and the style's margins, not the least width the style would like.
    const auto* label = qobject_cast<const QLabel*>(control);
    if (const auto* push = qobject_cast<const QPushButton*>(control)) {
        const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
        EXPECT_GE(push->width(), push->fontMetrics().horizontalAdvance(push->text()) + 2 * margin) << "squeezed";
        EXPECT_GE(push->height(), push->minimumSizeHint().height()) << "squeezed";
    } else if (qobject_cast<const QAbstractButton*>(control) || (label && !label->wordWrap())) {
        const QSize needed = control->minimumSizeHint();
        EXPECT_GE(control->width(), needed.width()) << "squeezed";
        EXPECT_GE(control->height(), needed.height()) << "squeezed";
    }
}

// Inside a page of a tab widget that is not the current one.
bool isOnAnotherPage(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (const auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget()); stack && stack->currentWidget() != w)
            return true;
    }
    return false;
}

// Checks every control of `window` that its current pages show; how many there were.
int checkControlsOf(QDialog* window)
{
    int controls = 0;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Embedded windows are windows of their own, checked in their own rows.
        if (widget->window() != window || !isControl(widget) || isInsideAnotherControl(widget, window))
            continue;
        // Pages not turned to, and a page bar's scroll arrows, which show only when its tabs do
        // not fit.
        if (isOnAnotherPage(widget, window))
            continue;
        if (qobject_cast<const QTabBar*>(widget->parentWidget()) && qobject_cast<const QAbstractButton*>(widget)) {
            EXPECT_TRUE(widget->isHidden()) << "the page tabs do not all fit";
            continue;
        }
        // A tool bar's own extension arrow shows only when its buttons do not fit.
        if (widget->objectName() == QLatin1String("qt_toolbar_ext_button")) {
            EXPECT_FALSE(widget->isVisible()) << "the command bar's buttons do not all fit";
            continue;
        }
        ++controls;
        expectWhollySeen(widget, window);
    }
    return controls;
}

} // namespace

TEST(HandheldScreen, EveryWindowAndDialogShowsEachControlWholeOn240By320)
{
    FakeSoftInputPanel panel;
    RecordingUserDialogs dialogs;
    CMainFrame owner;
    owner.show();
    QApplication::processEvents();
    ASSERT_EQ(owner.size(), kScreen.size());
    // Run at a scale of 2 (as ctest's HandheldScreenAtScale2 does), the same 240 x 320 are the
    // 480 x 640 pixels of the screen.
    if (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2) {
        EXPECT_EQ(owner.devicePixelRatio(), 2.0);
        EXPECT_EQ(owner.screen()->geometry().size() * 2, QSize(480, 640));
    }

    for (const WindowCase& c : kEveryWindow) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> window = c.make(&owner);
        window->show();
        if (window->layout())
            window->layout()->activate();
        QApplication::processEvents();
        EXPECT_LE(window->width(), kScreen.width()) << "needs " << window->minimumSizeHint().width();
        EXPECT_LE(window->height(), kScreen.height()) << "needs " << window->minimumSizeHint().height();
        int controls = 0;
        // A window with pages shows each page in turn.
        const QList<QTabWidget*> pageSets = window->findChildren<QTabWidget*>();
        const int pageCount = pageSets.isEmpty() ? 1 : pageSets.front()->count();
        for (int page = 0; page < pageCount; ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            for (QTabWidget* pages : pageSets)
                pages->setCurrentIndex(std::min(page, pages->count() - 1));
            QApplication::processEvents();
            controls += checkControlsOf(window.get());
        }
        EXPECT_GT(controls, 0);
        for (const QToolBar* bar : window->findChildren<QToolBar*>()) {
            if (bar->window() != window.get())
                continue;
            for (QAction* action : bar->actions()) {
                SCOPED_TRACE("command " + action->text().toStdString());
                const QWidget* button = bar->widgetForAction(action);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isVisible()) << "behind the command bar's overflow arrow";
            }
        }
        window->hide();
    }
}
