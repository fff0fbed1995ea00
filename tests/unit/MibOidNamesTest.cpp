// Result rows are named from the MIB-II name table.
#include "device/info/MibOidNames.h"

#include <gtest/gtest.h>

TEST(MibOidNames, RowTexts)
{
    struct Case {
        const char* objectId;
        const char* row;
    };
    const Case cases[] = {
        {"1.1.0", "system.sysDescr.0"},
        {"1.2.0", "system.sysObjectID.0"},
        {"1.8.0", "system.sysORLastChange.0"},
        {"1.9.1.2.1", "system.9.1.2.1"},      // the group has no name for 9
        {"1.1", "system.1"},                  // an object name needs something after it
        {"1", "system."},
        {"2.1.0", "interfaces.ifNumber.0"},
        {"2.2.1.5.3", "interfaces.ifTable.1.5.3"},
        {"4.1.0", "ip.ipForwarding.0"},
        {"4.19.0", "ip.ipFragCreates.0"},
        {"4.20.1.1.192.0.2.10", "ip.20.1.1.192.0.2.10"},
        {"5.4.0", "icmp.icmpInTimeExcds.0"},
        {"5.5.0", "icmp.5.0"},                // 5, 6 and 7 have no name
        {"5.7.0", "icmp.7.0"},
        {"5.8.0", "icmp.icmpInEchos.0"},
        {"5.9.0", "icmp.icmpInEchoReps.0"},
        {"5.10.0", "icmp.10.0"},
        {"6.13.1.4", "tcp.13.1.4"},
        {"7.1.0", "udp.1.0"},
        {"11.1.0", "snmp.1.0"},
        {"3.1.1.1", "3.1.1.1"},               // no group name: the number stays
        {"25.1.1.0", "25.1.1.0"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameMibRow(c.objectId), c.row) << c.objectId;
}
