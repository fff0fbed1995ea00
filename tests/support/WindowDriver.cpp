#include "tests/support/WindowDriver.h"

#include "device/results/ResultListLoad.h"
#include "device/results/ResultListSave.h"
#include "device/shell/window/CReportList.h"
#include "tests/support/EventLoopWait.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>

int threadCount()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("sondel-", 0) == 0)
            ++count;
    }
    return count;
}

QWidget* findById(QWidget* root, const char* name, int id)
{
    if (root->property(name).toInt() == id && root->property(name).isValid())
        return root;
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (child->property(name).isValid() && child->property(name).toInt() == id)
            return child;
    }
    return nullptr;
}

QAction* actionById(QWidget& window, int commandId)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->property("commandId").toInt() == commandId)
            return action;
    }
    return nullptr;
}

bool waitUntilListSettled(const CReportList& list, int ms)
{
    return waitInEventLoop([&list] {
        return !ResultListLoad::of(list) && !ResultListSave::of(list) && list.pendingRowCount() == 0;
    }, ms);
}

bool doubleClickRow(CReportList& list, int row)
{
    if (!waitUntilListSettled(list) || row < 0 || row >= list.topLevelItemCount())
        return false;
    const QRect rect = list.visualItemRect(list.topLevelItem(row));
    const QPoint where(rect.left() + 4, rect.center().y());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, where);
    return true;
}

QLineEdit* WindowDriver::edit(int controlId) const
{
    return control<QLineEdit>(controlId);
}

bool WindowDriver::enterText(int controlId, const QString& text) const
{
    QLineEdit* field = edit(controlId);
    if (field)
        field->setText(text);
    return field != nullptr;
}

bool WindowDriver::click(int controlId) const
{
    auto* button = control<QAbstractButton>(controlId);
    if (button)
        button->click();
    return button != nullptr;
}

bool WindowDriver::runToEnd(int startId, int ms) const
{
    if (!running_ || !click(startId))
        return false;
    bool ended = waitInEventLoop([this] { return !running_(); }, ms);
    QCoreApplication::processEvents();
    // Rows handed over last are shown with the next frame: a run whose rows never settle has not
    // ended as far as its caller can tell.
    for (const CReportList* list : window_.findChildren<CReportList*>())
        ended = waitUntilListSettled(*list) && ended;
    return ended;
}

QList<QStringList> WindowDriver::rows(int listId) const
{
    const CReportList* list = control<CReportList>(listId);
    return list ? list->allRows() : QList<QStringList>{};
}
