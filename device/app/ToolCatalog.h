#pragma once

#include "device/shell/window/ToolHandOff.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

// The tool window a menu command opens.
using ToolFactory = std::function<std::unique_ptr<QDialog>(QWidget* owner)>;

// Menu bar 128 of the main window: three drop-down menus, each a list of items with the tool
// window its command opens. An item with command id 0 is a separator; Exit opens nothing.
struct MenuItem {
    const char* text;
    int commandId;
    ToolFactory opens;
};

struct MainMenu {
    const char* title;
    std::vector<MenuItem> items;
};

const std::vector<MainMenu>& mainMenuBar();

// The tool window of `commandId`, from the menu bar (the About box of the toolbar among them);
// empty for a command that opens none.
ToolFactory toolFactory(int commandId);

// Which tool opens from another's rows and buttons: the host port scan from the rows of Ping,
// Network Scan and Trace Route, the MIB browser from the host port scan, Telnet from a port
// scan's row. Every program that shows tool windows fills this in once before it makes any.
void fillToolHandOff(ToolHandOff& handOff);
