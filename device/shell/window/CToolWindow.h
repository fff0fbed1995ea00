#pragma once

#include "platform/base/StepChannel.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QVBoxLayout;

// A tool window: a modal dialog that covers the main window, carries the done (OK) button in
// its command bar and closes with it. Windows carry their template number in the property
// `templateId`, controls their `controlId`, actions their `commandId`.
class CToolWindow : public QDialog {
    Q_OBJECT
public:
    CToolWindow(int templateId, QWidget* parent);
    ~CToolWindow() override;

    QToolBar* commandBar() const { return commandBar_; }
    // The command bar's action with `commandId`, or nullptr.
    QAction* commandAction(int commandId) const;

    void done(int result) override;

    // The command bar's "File" menu, made when first asked for: what a tool offers beside Load
    // and Save (export, import, a session log, going back to the defaults).
    QMenu* fileMenu();

signals:
    // A modal run has begun, after the tool set what each run starts with.
    void modalRunBegun();
    // The modal run is over: the window was closed.
    void modalRunEnded();

protected:
    // Adds toolbar 145 (Load, Save) to the command bar.
    void loadListToolbar();
    // Lets `edit` raise and lower the soft input panel as it gains and loses focus.
    void followSoftInputPanelRule(QLineEdit* edit);
    // A push button with its control id. Enter presses the focused push button, and the default
    // button when the focus is elsewhere.
    QPushButton* makeButton(int controlId, const QString& text, bool isDefault = false);
    // Lets `button` narrow to its text (from the style's wider least width) when its row needs it.
    static void fitButtonToText(QPushButton* button);
    // An edit field with its control id that follows the soft input panel rule.
    enum class EditKind { Text, DigitsOnly };
    QLineEdit* makeEdit(int controlId, const QString& text = {}, EditKind kind = EditKind::Text);
    // Where the tool lays out its controls, below the command bar.
    QVBoxLayout* body() const { return body_; }
    // Queues calls on this window's thread; calls still queued when the window goes are dropped.
    platform::StepChannel::Dispatch uiDispatch();
    // Ends whatever the tool runs in the background before the window closes; the worker must
    // be gone before the window's job record goes.
    virtual void stopWork() {}
    // Called once when a modal run of the window begins, laid out at its real size: where a tool
    // that is run again and again sets its defaults. Restoring a minimised window begins no run.
    virtual void beginModalRun() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QAction* addCommand(int commandId, const QString& text);
    void endModalRun();

    QToolBar* commandBar_;
    QVBoxLayout* body_;
    std::vector<QLineEdit*> editFields_;
    QMenu* fileMenu_ = nullptr;
    bool inModalRun_ = false;
};
