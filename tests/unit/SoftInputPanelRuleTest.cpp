#include "device/shell/window/SoftInputPanelRule.h"

#include <gtest/gtest.h>

namespace {

struct FakePanel final : platform::SoftInputPanel {
    explicit FakePanel(unsigned initial) : state(initial) {}
    unsigned flags() const override { return state; }
    void setFlags(unsigned flags) override { state = flags; ++changes; }
    unsigned state;
    int changes = 0;
};

struct RuleCase {
    const char* name;
    void (*event)(platform::SoftInputPanel&);
    unsigned before;
    unsigned after;
    bool touched;
};

} // namespace

TEST(SoftInputPanelRule, ChangesOnlyADockedPanel)
{
    const RuleCase cases[] = {
        {"focus in, docked hidden: shown", SoftInputPanelRule::editGainedFocus, 2, 3, true},
        {"focus in, docked shown: left", SoftInputPanelRule::editGainedFocus, 3, 3, false},
        {"focus in, floating: left", SoftInputPanelRule::editGainedFocus, 0, 0, false},
        {"focus in, locked and docked: left", SoftInputPanelRule::editGainedFocus, 6, 6, false},
        {"focus out, docked shown: hidden", SoftInputPanelRule::editLostFocus, 3, 2, true},
        {"focus out, docked hidden: left", SoftInputPanelRule::editLostFocus, 2, 2, false},
        {"focus out, floating shown: left", SoftInputPanelRule::editLostFocus, 1, 1, false},
        {"window destroyed: hidden", SoftInputPanelRule::toolWindowDestroyed, 3, 2, true},
    };
    for (const RuleCase& c : cases) {
        FakePanel panel(c.before);
        c.event(panel);
        EXPECT_EQ(panel.state, c.after) << c.name;
        EXPECT_EQ(panel.changes > 0, c.touched) << c.name;
    }
}
