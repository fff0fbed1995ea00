#include "device/sessions/CTerminalEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextCursor>

CTerminalEdit::CTerminalEdit(int controlId, QWidget* parent) : QPlainTextEdit(parent)
{
    setProperty("controlId", controlId);
    setUndoRedoEnabled(false);
    // Lines are as long as the server makes them; the view scrolls both ways instead of wrapping.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    fixed.setStyleHint(QFont::TypeWriter);
    setFont(fixed);
}

QString CTerminalEdit::takePendingText()
{
    QString text;
    text.swap(pendingText_);
    return text;
}

void CTerminalEdit::insertReceived(const QString& text)
{
    QTextCursor caret = textCursor();
    caret.insertText(text);
    setTextCursor(caret);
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

void CTerminalEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Text from an input panel is typing too; what it still composes is not sent yet.
    for (const QChar character : event->commitString())
        typed(character);
    event->accept();
}
