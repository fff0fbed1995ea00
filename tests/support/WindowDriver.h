#pragma once

#include "tests/support/FakeSoftInputPanel.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QString>

class QLineEdit;
class QWidget;

// The program's worker threads alive right now (they are named "sondel-..."); the toolkit's own
// pooled threads come and go on their own and are not counted.
int threadCount();
// The first child of `root` (or `root` itself) whose property `name` equals `id`.
QWidget* findById(QWidget* root, const char* name, int id);

// Works a window as a user would, finding its controls by their ids.
class WindowDriver {
public:
    explicit WindowDriver(QWidget& window) : window_(window) {}

    template <typename Control>
    Control* control(int controlId) const
    {
        return qobject_cast<Control*>(findById(&window_, "controlId", controlId));
    }
    QLineEdit* edit(int controlId) const;
    // False when the window has no such control.
    bool setText(int controlId, const QString& text) const;
    bool click(int controlId) const;

private:
    QWidget& window_;
};
