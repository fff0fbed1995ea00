#pragma once

#include <string>

namespace lab {

// An nftables table of one chain on `hook` with one rule, in the lab namespace `ns` ("" for the
// process's own), for as long as this object lives: how a test or benchmark makes a lab node keep
// quiet. The rule is the test's own text, never outside input. `family` is the table's: "ip" for
// IPv4 rules, "ip6" for IPv6 ones.
class LabFirewallRule {
public:
    LabFirewallRule(const std::string& ns, const std::string& hook, const std::string& rule,
                    const std::string& table = "sondel_lab_rule", const std::string& family = "ip");
    ~LabFirewallRule();
    LabFirewallRule(const LabFirewallRule&) = delete;
    LabFirewallRule& operator=(const LabFirewallRule&) = delete;

    bool added() const { return added_; }

private:
    std::string nft_;
    std::string table_;
    bool added_ = false;
};

} // namespace lab
