#!/usr/bin/env bash
# Builds what the benchmarks need and prints their figures, one a line: `name: value unit`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" -DBUILD_TESTING=ON >/dev/null
for bench in "$top"/build/bench/bench_*; do
  if [ -f "$bench" ] && [ -x "$bench" ]; then "$bench"; fi
done
for script in "$top"/bench/*.bench.sh; do
  [ -f "$script" ] && bash "$script"
done
exit 0
