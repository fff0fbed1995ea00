#!/usr/bin/env bash
# Runs every fuzz target of a SONDEL_FUZZ build for a while, each on a scratch copy of its seed
# corpus, so the checked-in corpus never grows by itself. Inputs that crash, leak, hang or break a
# round trip are kept in <build>/findings/<target>/. Two targets run at a time.
# Usage: tests/fuzz/run-targets.sh <fuzz build folder> [seconds per target]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-20}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_target() {
  local target=$1 name=${1#fuzz_}
  local corpus="$scratch/$name" findings="$build/findings/$name" log="$scratch/$name.log"
  cp -r "$here/corpus/$name" "$corpus"
  mkdir -p "$findings"
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
    echo "fuzz $name: ok, $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") runs in ${seconds} s"
  else
    echo "fuzz $name: FAILED, input kept in $findings/"
    grep -E 'ERROR|broken promise|SUMMARY' "$log" | head -5 | sed 's/^/  /'
    return 1
  fi
}

targets=$(cd "$build/tests/fuzz" && ls fuzz_* | grep -v '\.' )
failed=0
pids=()
for target in $targets; do
  run_target "$target" &
  pids+=($!)
  if [ ${#pids[@]} -eq 2 ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit $failed
