#pragma once

#include <QObject>

// What the program keeps of its tools from one start to the next: the last values of each tool's
// fields, its recent hosts, and the main window's size. One table here names, per window
// template, the controls kept; the windows themselves know nothing of it. A window opens with its
// template's values the first time and with the last values after that; "Reset to defaults" in
// a tool's "File" menu goes back to the template's.
//
// A tool handed a host by another (the host port scan from a row, the MIB browser from the host
// port scan, Telnet from an open port) starts from the template as it always has, taking only what
// the user asked to keep (the community with "Remember") and leaving the tool's own last values
// as they were.
class ToolMemory : public QObject {
    Q_OBJECT
public:
    // Watches every window the application shows. Install the settings store first.
    explicit ToolMemory(QObject* parent = nullptr);
    ~ToolMemory() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
