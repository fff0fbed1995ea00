#include "device/app/CMainFrame.h"

#include "device/app/ToolCatalog.h"
#include "device/shell/start/CStartView.h"
#include "device/shell/window/CommandIds.h"

#include <QAction>
#include <QMenuBar>
#include <QToolBar>

CMainFrame::CMainFrame() : startView_(new CStartView(this))
{
    setProperty("templateId", kResourceId);
    setWindowTitle(QStringLiteral("sondel"));
    resize(240, 320);
    setCentralWidget(startView_);
    buildMenuBar();
    buildToolBar();
}

void CMainFrame::buildMenuBar()
{
    menuBar()->setProperty("menuId", kResourceId);
    for (const MainMenu& menu : mainMenuBar()) {
        QMenu* dropDown = menuBar()->addMenu(QString::fromLatin1(menu.title));
        for (const MenuItem& item : menu.items) {
            if (item.commandId == 0) {
                dropDown->addSeparator();
                continue;
            }
            QAction* action = dropDown->addAction(QString::fromLatin1(item.text));
            const int commandId = item.commandId;
            action->setProperty("commandId", commandId);
            if (commandId == CommandId::Exit) {
                connect(action, &QAction::triggered, this, &QWidget::close);
            } else {
                action->setEnabled(static_cast<bool>(item.opens));
                connect(action, &QAction::triggered, this, [this, commandId] { openTool(commandId); });
            }
        }
    }
}

void CMainFrame::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setProperty("toolbarId", kResourceId);
    bar->setMovable(false);
    QAction* about = bar->addAction(QStringLiteral("About"));
    about->setProperty("commandId", CommandId::About);
    about->setToolTip(QStringLiteral("About Sondel..."));
    connect(about, &QAction::triggered, this, [this] { openTool(CommandId::About); });
}

void CMainFrame::openTool(int commandId)
{
    const ToolFactory factory = toolFactory(commandId);
    if (!factory)
        return;
    std::unique_ptr<QDialog> tool = factory(this);
    tool->exec();
}

void CMainFrame::focusInEvent(QFocusEvent*)
{
    startView_->setFocus();
}
