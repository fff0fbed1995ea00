#!/usr/bin/env bash
# Builds everything into build/ (warnings are errors). Usage: scripts/build.sh [extra cmake args]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DSONDEL_WERROR=ON "$@" >/dev/null
cmake --build "$top/build" -j"$(nproc)"
# ICMP needs raw sockets: grant the capability to the program, as iputils does for ping.
if [ "$(id -u)" -eq 0 ] && command -v setcap >/dev/null; then
  setcap cap_net_raw+ep "$top/build/device/sondel" || echo "note: could not grant cap_net_raw to sondel" >&2
fi
