#pragma once

#include "tests/support/FakeSoftInputPanel.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>

class QAction;
class QLineEdit;
class QWidget;

// The program's worker threads alive right now (they are named "sondel-..."); the toolkit's own
// pooled threads come and go on their own and are not counted.
int threadCount();
class CReportList;
// Serves events until every row inserted in `list` is shown and no Load is reading into it nor
// Save writing from it, or `ms` have passed; true when settled.
bool waitUntilListSettled(const CReportList& list, int ms = 10000);
// Double-clicks a row of `list` where a user would: on its first column, after selecting it, once
// the list has shown its rows. False, with nothing clicked, when it never settled or has no such row.
bool doubleClickRow(CReportList& list, int row);

// The first child of `root` (or `root` itself) whose property `name` equals `id`.
QWidget* findById(QWidget* root, const char* name, int id);
// The action of `window` (in its command bar, its "File" menu or anywhere below it) with `commandId`.
QAction* actionById(QWidget& window, int commandId);

// Works a window as a user would, finding its controls by their ids. Made for a window with a
// worker run (`run()`), it can also press Start and wait for the run's end.
class WindowDriver {
public:
    // Long enough for any run against a fake peer or the lab; a run that takes longer has hung.
    static constexpr int kRunLimitMs = 30000;

    explicit WindowDriver(QWidget& window) : window_(window) {}
    template <typename Window>
        requires requires(Window& window) { window.run().isRunning(); }
    explicit WindowDriver(Window& window)
        : window_(window), running_([&window] { return window.run().isRunning(); })
    {
    }

    template <typename Control>
    Control* control(int controlId) const
    {
        return qobject_cast<Control*>(findById(&window_, "controlId", controlId));
    }
    QLineEdit* edit(int controlId) const;

    // Each returns false when the window has no such control.
    bool enterText(int controlId, const QString& text) const;
    bool enterText(int controlId, const char* latin1) const { return enterText(controlId, QString::fromLatin1(latin1)); }
    // Address fields of one octet each, in the order of `controlIds` (Network Scan's block: the
    // first address's four octets, then the last's).
    template <std::size_t N>
    bool enterOctets(const std::array<int, N>& controlIds, const std::array<const char*, N>& octets) const
    {
        bool all = true;
        for (std::size_t i = 0; i < N; ++i)
            all = enterText(controlIds[i], octets[i]) && all;
        return all;
    }
    // Push, radio and check buttons alike.
    bool click(int controlId) const;

    // Presses Start (or Browse) and serves events until the window's run has ended and its last
    // hand-over is shown; false when there is no such button, the run had not ended within `ms` or
    // its lists did not settle.
    bool runToEnd(int startId, int ms = kRunLimitMs) const;
    // The rows of the report list `listId`, each as its column texts; none without such a list.
    QList<QStringList> rows(int listId) const;

private:
    QWidget& window_;
    std::function<bool()> running_;
};
