#include "tests/support/LabFirewallRule.h"

#include "tests/support/LabCommand.h"

namespace lab {

LabFirewallRule::LabFirewallRule(const std::string& ns, const std::string& hook, const std::string& rule,
                                 const std::string& table, const std::string& family)
    : nft_((ns.empty() ? std::string() : "ip netns exec " + ns + " ") + "nft "), table_(family + " " + table)
{
    added_ = runCommand(nft_ + "'add table " + table_ + "; add chain " + table_ + " c { type filter hook " + hook
                        + " priority 0; policy accept; }; add rule " + table_ + " c " + rule + "'")
                 .status
        == 0;
}

LabFirewallRule::~LabFirewallRule()
{
    if (added_)
        runCommand(nft_ + "delete table " + table_);
}

} // namespace lab
