#!/usr/bin/env bash
# A full MIB-II walk of the lab's SNMP agent by the MIB browser against snmpwalk in the same run;
# versions 2c and 3 against snmpbulkwalk and snmpwalk -v3, near and behind an 80 ms link.
exec bash "$(dirname "$0")/lab-bench.sh" "mib walk benchmark" mib_walk_bench snmpwalk snmpbulkwalk
