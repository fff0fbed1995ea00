#pragma once

#include <QMainWindow>

class CStartView;

// The main window: the command bar (menu bar 128 and toolbar 128) over the start view.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kResourceId = 128;

    CMainFrame();

    CStartView* startView() const { return startView_; }
    // Runs the tool window of `commandId` modally and destroys it when it closes.
    void openTool(int commandId);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void buildMenuBar();
    void buildToolBar();

    CStartView* startView_;
};
