#pragma once

#include <QString>

#include <functional>

class QApplication;
class QWidget;

// The name of a control that has no label and no text of its own, by its window's template and
// its id; empty when there is none.
using UnlabelledControlName = std::function<QString(int templateId, int controlId)>;

// What makes a window usable without a mouse and without eyes, done in one place for every
// window of the program rather than in each:
// - every control with a control id gets an accessible name and description where it has none:
//   the text of its label (the label it is the buddy of, else the prompt laid out for it, with
//   its part where fields share one), else its own text, else the name `unlabelledName` gives,
//   else what it shows (a list's columns, a page set's tabs);
// - a label found that way becomes the control's buddy, so a screen reader reads it as the
//   control's label;
// - the Tab key walks the controls in the order they are laid out, top to bottom and left to
//   right, the command bar's buttons first, and a window opens in its first control below them;
// - the command bar's buttons take the focus from the keyboard as other buttons do, and so do
//   the labels in which a tool reports (a lookup's answer, a session's status).
void makeReachable(QWidget& window, const UnlabelledControlName& unlabelledName = {});

// Makes every window of the program (each carries its template number) reachable each time it is
// shown, embedded windows alike.
void makeEveryWindowReachable(QApplication& application, UnlabelledControlName unlabelledName = {});
