#include "device/sessions/telnet/CTerminalEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>

namespace {

// About one frame: received text shows no later than this after it came.
constexpr int kShowIntervalMs = 16;
// Gathered text beyond this goes in at once: one insertion of it keeps the window busy for some
// milliseconds, a much larger one would be felt.
constexpr qsizetype kMostGathered = 16 * 1024;

} // namespace

CTerminalEdit::CTerminalEdit(int controlId, QWidget* parent) : QPlainTextEdit(parent)
{
    setProperty("controlId", controlId);
    setUndoRedoEnabled(false);
    // A session left running for days must not take the machine's memory with it.
    setMaximumBlockCount(kScrollBackLines);
    // Lines are as long as the server makes them; the view scrolls both ways instead of wrapping.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    fixed.setStyleHint(QFont::TypeWriter);
    setFont(fixed);
    showTimer_.setSingleShot(true);
    showTimer_.setInterval(kShowIntervalMs);
    connect(&showTimer_, &QTimer::timeout, this, &CTerminalEdit::flushReceived);
}

QString CTerminalEdit::takePendingText()
{
    QString text;
    text.swap(pendingText_);
    return text;
}

void CTerminalEdit::showReceived(const QString& text)
{
    receivedNotShown_ += text;
    if (receivedNotShown_.size() >= kMostGathered)
        flushReceived();
    else if (!showTimer_.isActive())
        showTimer_.start();
}

void CTerminalEdit::flushReceived()
{
    showTimer_.stop();
    if (receivedNotShown_.isEmpty())
        return;
    // The widget's own caret moves past the text inserted at it, as every cursor there does.
    textCursor().insertText(receivedNotShown_);
    receivedNotShown_.clear();
    ensureCursorVisible();
}

void CTerminalEdit::typed(QChar character)
{
    if (character == QChar(13))
        pendingText_ += QStringLiteral("\r\n");
    else
        pendingText_ += character;
    if (notifyWindow_)
        emit telnetSend();
}

void CTerminalEdit::keyPressEvent(QKeyEvent* event)
{
    flushReceived(); // a backspace erases what the user sees before the caret
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        typed(QChar(13));
        return;
    case Qt::Key_Backspace:
        // The character is erased here at once; the server's erase echo is absorbed on display.
        QPlainTextEdit::keyPressEvent(event);
        typed(QChar(8));
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        // These belong to the dialog: focus moves, Escape closes.
        QPlainTextEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty()) {
        QPlainTextEdit::keyPressEvent(event); // caret keys and the like move the caret as usual
        return;
    }
    for (const QChar character : text)
        typed(character);
}

void CTerminalEdit::mousePressEvent(QMouseEvent* event)
{
    flushReceived(); // the caret the user places must not move under what is still gathered
    QPlainTextEdit::mousePressEvent(event);
}

void CTerminalEdit::inputMethodEvent(QInputMethodEvent* event)
{
    flushReceived();
    // Text from an input panel is typing too; what it still composes is not sent yet.
    for (const QChar character : event->commitString())
        typed(character);
    event->accept();
}
