#!/usr/bin/env bash
# Makes the README's pictures again (docs/screenshots/*.png): every tool window after a real run
# inside the lab, and the setup wizard's pages, all offscreen. Needs root, as the lab does.
#
#   scripts/screenshots.sh [BUILD_FOLDER]
#
# Builds only the picture tool and what it needs, in build/ (as scripts/build.sh configures it)
# unless another folder is given, then runs it in the lab's client namespace; the lab is torn down
# whatever happens.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=$top/docs/screenshots

if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/screenshots.sh needs root: the pictures come from runs inside the lab's network namespaces" >&2
  exit 1
fi
"$top/scripts/install-deps.sh" --tests
# The picture tool is built with the tests.
cmake -S "$top" -B "$build" -DSONDEL_WERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" --target sondel_screenshots -j"$(nproc)"

mkdir -p "$out"
# The same pixels on every machine: the offscreen platform at one scale, the fonts of fonts-dejavu-core.
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0 LC_ALL=C.UTF-8 TZ=UTC
SONDEL_LAB_REQUIRED=1 bash "$top/tests/lab/lab.sh" run -- \
  bash "$top/tests/screenshots/with-login-telnetd.sh" "$build/tests/screenshots/sondel_screenshots" "$out"
