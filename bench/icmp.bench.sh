#!/usr/bin/env bash
# ICMP figures of Ping and Network Scan, taken inside the lab (tests/lab/lab.sh): echo overhead
# against iputils ping, and the wall time of a sweep of silent addresses against its floor.
# Without the lab (no root, no namespaces) it says why on stderr and prints no figures.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$top/build}
bench="$build/bench/icmp_lab_bench"
if [ ! -x "$bench" ]; then
  echo "icmp benchmarks skipped: $bench is not built" >&2
  exit 0
fi
# lab.sh says on stdout when the lab cannot be built; that line is no figure.
QT_QPA_PLATFORM=offscreen bash "$top/tests/lab/lab.sh" run -- "$bench" |
  sed -u '/^lab unavailable: /{s/^/icmp benchmarks skipped: /;w /dev/stderr
d}'
exit 0
