#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

// The terminal text of the Telnet window: received text is inserted here, and what the user types
// is caught here and collected in `pendingText` instead of being shown (the server's echo shows
// it), except that a backspace erases locally. After every typed character the window to notify
// is told, through a posted call, to send the pending text, so typing never waits for the network.
class CTerminalEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // The lines kept for scrolling back; beyond them the oldest go.
    static constexpr int kScrollBackLines = 10'000;

    CTerminalEdit(int controlId, QWidget* parent);

    // The window that sends the pending text; nullptr until the window initialises.
    void setNotifyWindow(QObject* window) { notifyWindow_ = window; }
    // The typed text not yet sent; taking it empties it.
    QString takePendingText();
    const QString& pendingText() const { return pendingText_; }

    // Shows received text: it is inserted at the caret, replacing any selection, and the caret
    // kept in view. Text that comes block after block is gathered and inserted once a frame, so
    // that a server sending a megabyte does not spend the window's time on a layout and a paint
    // per block; anything the user does first inserts what is still gathered.
    void showReceived(const QString& text);
    // Inserts the gathered text now.
    void flushReceived();

signals:
    // WM_TELNET_SEND, posted to the window to notify after each typed character.
    void telnetSend();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void typed(QChar character);

    QString pendingText_;
    QPointer<QObject> notifyWindow_;
    QString receivedNotShown_;
    QTimer showTimer_;
};
