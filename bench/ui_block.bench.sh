#!/usr/bin/env bash
# How long the tool windows' thread is held while their workers wait on a silent network, and how
# soon Stop ends such a wait (Ping, Trace Route, Network Scan, MIB browser, Telnet), taken inside
# the lab (tests/lab/lab.sh). Without the lab it says why on stderr and prints no figures.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$top/build}
bench="$build/bench/ui_block_bench"
if [ ! -x "$bench" ]; then
  echo "ui block benchmark skipped: $bench is not built" >&2
  exit 0
fi
if ! command -v nft >/dev/null; then
  echo "ui block benchmark skipped: nft is not installed (package nftables)" >&2
  exit 0
fi
# lab.sh says on stdout when the lab cannot be built; that line is no figure.
QT_QPA_PLATFORM=offscreen bash "$top/tests/lab/lab.sh" run -- "$bench" |
  sed -u '/^lab unavailable: /{s/^/ui block benchmark skipped: /;w /dev/stderr
d}'
exit 0
