#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What net-snmp's own client tools (snmpget, snmpwalk, snmpbulkwalk) report of an agent, turned
// into the rows the MIB browser shows for the same answers: the lab tests' and benchmarks'
// measure of the browser.
namespace netsnmp {

struct AgentObject {
    std::string objectId; // below 1.3.6.1.2.1
    std::string value;    // as the browser shows it
};

// A value as net-snmp prints it (numeric Object IDs, TimeTicks as a number, no MIB files) turned
// into the text the browser shows for the same answer.
std::string asBrowserShowsIt(std::string value);

// Runs `tool` with `options` (version and credentials, "-v1 -c mirlon") for `objectId` (full)
// at `host` and reads what it printed.
std::vector<AgentObject> ask(std::string_view tool, std::string_view options, std::string_view objectId,
                             std::string_view host);

// Rows as the browser names them (system.sysDescr.0).
std::vector<std::pair<std::string, std::string>> named(const std::vector<AgentObject>& objects);

// snmpbulkwalk prints an endOfMibView once for each repetition it asked that the agent had
// nothing for; those are one end of the walk, which the browser shows once.
std::vector<AgentObject> oneEndOfMibView(std::vector<AgentObject> objects);

} // namespace netsnmp
