#!/usr/bin/env bash
# Installs what is missing, builds, and runs the setup wizard from the sample distribution, with
# ceappmgr as the application manager: Finish installs the built sondel into the device folder
# (CEAPPMGR_DEVICE_DIR, default ~/.local/share/ceappmgr/device).
#
# The wizard finds the application manager in the registry stand-in (SONDEL_REGISTRY_FILE). Unless
# that variable is set, a stand-in of this run's own is written, naming the built ceappmgr, so the
# user's own file is left alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
if [ -z "${SONDEL_REGISTRY_FILE:-}" ]; then
  SONDEL_REGISTRY_FILE=$(mktemp --suffix=.reg)
  trap 'rm -f "$SONDEL_REGISTRY_FILE"' EXIT
  printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE]\n@="%s"\n' \
    "$top/build/tools/ceappmgr/ceappmgr" > "$SONDEL_REGISTRY_FILE"
  export SONDEL_REGISTRY_FILE
fi
"$top/build/setup/distribution/setup" "$@"
