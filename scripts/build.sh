#!/usr/bin/env bash
# Builds everything into build/ (warnings are errors). Usage: scripts/build.sh [extra cmake args]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DSONDEL_WERROR=ON "$@" >/dev/null
cmake --build "$top/build" -j"$(nproc)"
# Where no datagram ping socket is allowed, ICMP goes through the helper: it alone gets the
# capability for raw sockets. The window program holds none, not even one left by an older build.
if [ "$(id -u)" -eq 0 ] && command -v setcap >/dev/null; then
  setcap -r "$top/build/device/sondel" 2>/dev/null || true
  setcap cap_net_raw+ep "$top/build/device/sondel-icmp-helper" ||
    echo "note: could not grant cap_net_raw to sondel-icmp-helper" >&2
fi
