#pragma once

#include <vector>

// Menu bar 128 of the main window: three drop-down menus, each a list of items; an item with
// command id 0 is a separator.
struct MainMenuItem {
    const char* text;
    int commandId;
};

struct MainMenu {
    const char* title;
    std::vector<MainMenuItem> items;
};

const std::vector<MainMenu>& mainMenuBar();
