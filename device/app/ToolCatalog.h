#pragma once

#include <QDialog>

#include <functional>
#include <memory>

// The tool window each menu command opens. A command without a tool window yet has no
// factory, and its menu item stays disabled.
using ToolFactory = std::function<std::unique_ptr<QDialog>(QWidget* owner)>;

ToolFactory toolFactory(int commandId);
