#!/usr/bin/env bash
# Network Scan and Trace Route with their probes in flight together, each beside its peer in the
# same run (fping, traceroute), and the rows of a pipelined sweep against the one-at-a-time walk,
# taken inside the lab (tests/lab/lab.sh). Without the lab, or without a peer, it says why on
# stderr and prints no figures.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$top/build}
bench="$build/bench/sweep_bench"
if [ ! -x "$bench" ]; then
  echo "sweep benchmarks skipped: $bench is not built" >&2
  exit 0
fi
for peer in fping traceroute nft; do
  if ! command -v "$peer" >/dev/null; then
    echo "sweep benchmarks skipped: $peer is not installed (scripts/install-deps.sh)" >&2
    exit 0
  fi
done
# lab.sh says on stdout when the lab cannot be built; that line is no figure.
QT_QPA_PLATFORM=offscreen bash "$top/tests/lab/lab.sh" run -- "$bench" |
  sed -u '/^lab unavailable: /{s/^/sweep benchmarks skipped: /;w /dev/stderr
d}'
exit 0
