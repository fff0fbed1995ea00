#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then unit, gui and lab tests of the normal build, then every fuzz
# target for a short while.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" --tests
"$top/scripts/build.sh" -DBUILD_TESTING=ON
# As root the lab can always be built: a lab that cannot is a failure, not a reason to skip. The
# sanitizer pass runs the resolver's stress test in the lab too.
[ "$(id -u)" -eq 0 ] && export SONDEL_LAB_REQUIRED=1

cmake -S "$top" -B "$top/build-sanitize" -DSONDEL_UNIT_ONLY=ON -DBUILD_TESTING=ON -DSONDEL_SANITIZE=ON \
  -DSONDEL_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$top/build-sanitize" -j"$(nproc)"
echo "== unit tests with sanitizers"
(cd "$top/build-sanitize" && ctest --output-on-failure -j"$(nproc)")

echo "== unit, gui and lab tests"
cd "$top/build"
ctest --output-on-failure -j"$(nproc)"

echo "== fuzz targets, 20 s each"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DSONDEL_FUZZ=ON -DSONDEL_WERROR=ON >/dev/null
cmake --build "$top/build-fuzz" -j"$(nproc)"
"$top/tests/fuzz/run-targets.sh" "$top/build-fuzz" 20
