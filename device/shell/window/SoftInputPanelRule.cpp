#include "device/shell/window/SoftInputPanelRule.h"

using platform::SoftInputPanel;

namespace SoftInputPanelRule {

void editGainedFocus(SoftInputPanel& panel)
{
    if (panel.flags() == SoftInputPanel::kDockedHidden)
        panel.setFlags(SoftInputPanel::kDockedShown);
}

void editLostFocus(SoftInputPanel& panel)
{
    if (panel.flags() == SoftInputPanel::kDockedShown)
        panel.setFlags(SoftInputPanel::kDockedHidden);
}

void toolWindowDestroyed(SoftInputPanel& panel)
{
    panel.setFlags(SoftInputPanel::kDockedHidden);
}

} // namespace SoftInputPanelRule
