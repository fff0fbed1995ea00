#pragma once

#include "device/app/CMainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

// Chooses the menu command `commandId` of a fresh main window and closes the tool window it runs
// at once; the template number of that window, or 0 when none came up.
inline int templateOpenedByMenu(int commandId)
{
    CMainFrame frame;
    frame.show();
    int templateId = 0;
    QTimer::singleShot(0, [&] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            templateId = modal->property("templateId").toInt();
            modal->accept();
        }
    });
    frame.openTool(commandId);
    return templateId;
}
