#include "tests/support/LabFirewallRule.h"

#include "tests/support/LabCommand.h"

namespace lab {

LabFirewallRule::LabFirewallRule(const std::string& ns, const std::string& hook, const std::string& rule,
                                 std::string table)
    : nft_((ns.empty() ? std::string() : "ip netns exec " + ns + " ") + "nft "), table_(std::move(table))
{
    added_ = runCommand(nft_ + "'add table ip " + table_ + "; add chain ip " + table_ + " c { type filter hook "
                        + hook + " priority 0; policy accept; }; add rule ip " + table_ + " c " + rule + "'")
                 .status
        == 0;
}

LabFirewallRule::~LabFirewallRule()
{
    if (added_)
        runCommand(nft_ + "delete table ip " + table_);
}

} // namespace lab
