#!/usr/bin/env bash
# A full MIB-II walk of the lab's SNMP agent (net-snmp snmpd on the far host) by the MIB browser,
# against `snmpwalk -v1 -c mirlon AGENT 1.3.6.1.2.1` in the same run: times, rows and ratios,
# taken inside the lab (tests/lab/lab.sh). Without the lab it says why on stderr and prints no
# figures.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$top/build}
bench="$build/bench/mib_walk_bench"
if [ ! -x "$bench" ]; then
  echo "mib walk benchmark skipped: $bench is not built" >&2
  exit 0
fi
if ! command -v snmpwalk >/dev/null; then
  echo "mib walk benchmark skipped: snmpwalk is not installed (package snmp)" >&2
  exit 0
fi
# lab.sh says on stdout when the lab cannot be built; that line is no figure.
QT_QPA_PLATFORM=offscreen bash "$top/tests/lab/lab.sh" run -- "$bench" |
  sed -u '/^lab unavailable: /{s/^/mib walk benchmark skipped: /;w /dev/stderr
d}'
exit 0
