#pragma once

#include <QString>

#include <array>
#include <functional>

class QWidget;

// A tool window that another tool opens from one of its rows or buttons: the host port scan from
// Ping, Network Scan and Trace Route, the MIB browser from the host port scan, Telnet from an open
// port. The tool that opens it keeps it for its own life, so what the user typed there stays from
// one opening to the next.
class HandedOffTool {
public:
    virtual ~HandedOffTool() = default;
    // What the next opening shows: the host, and the port where the tool takes one.
    virtual void presetFor(const QString& host, const QString& port) = 0;
    // Runs the tool modally until the user closes it.
    virtual void open() = 0;
};

enum class HandOff { HostPortScan, MibBrowser, Telnet };

// Which tool opens for which hand-off. The composition root fills it in, so that tools never name
// each other and changing what opens from a row changes no tool.
class ToolHandOff {
public:
    // A new tool window, a child of `owner` (which keeps it and deletes it with itself).
    using Maker = std::function<HandedOffTool*(QWidget& owner)>;

    void fill(HandOff kind, Maker maker);
    // The tool for `owner` to keep, or nullptr where nothing is filled in for `kind` (the row or
    // button then opens nothing).
    HandedOffTool* make(HandOff kind, QWidget& owner) const;

private:
    std::array<Maker, 3> makers_;
};

// The program's one hand-off.
ToolHandOff& toolHandOff();
