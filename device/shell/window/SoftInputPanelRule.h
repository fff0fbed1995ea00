#pragma once

#include "platform/system/SoftInputPanel.h"

// The rule every edit field of a tool window follows: raise a docked, hidden panel when the field
// gains focus, lower a docked, shown panel when it loses focus, and lower it when a tool window
// with edit fields goes. A floating or locked panel is never touched.
namespace SoftInputPanelRule {

void editGainedFocus(platform::SoftInputPanel& panel);
void editLostFocus(platform::SoftInputPanel& panel);
void toolWindowDestroyed(platform::SoftInputPanel& panel);

} // namespace SoftInputPanelRule
