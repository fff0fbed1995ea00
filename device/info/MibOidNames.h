#pragma once

#include <string>
#include <string_view>

// The row text of a result Object ID below 1.3.6.1.2.1 (`MibOidNames`): its first arc names the
// MIB-II group, and in some groups the second arc names the object, so 1.1.0 reads
// system.sysDescr.0, 2.2.1.5.3 interfaces.ifTable.1.5.3 and 6.13.1.4 tcp.13.1.4. An object
// name needs a third part to follow it: 1.1 reads system.1. A first arc without a group name
// keeps its number (25.1.1.0 stays 25.1.1.0).
std::string nameMibRow(std::string_view resultObjectId);

// "system." for 1, ..., or "" when the group has no name.
std::string_view mibGroupName(int firstArc);
// "sysDescr." for (1, 1), ..., or "" when the object has no name.
std::string_view mibObjectName(int firstArc, int secondArc);
