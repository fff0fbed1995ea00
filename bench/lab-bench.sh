#!/usr/bin/env bash
# Runs one of the lab benchmark programs inside the lab (tests/lab/lab.sh) and passes its figures
# on. Without the program, one of the commands it compares with, or the lab, it says why on stderr
# and prints no figures.
# Usage: bench/lab-bench.sh LABEL PROGRAM [COMMAND ...]   (PROGRAM is a target of build/bench)
set -uo pipefail
label=$1 program=$2
shift 2
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SONDEL_BUILD_DIR:-$top/build}
bench="$build/bench/$program"
if [ ! -x "$bench" ]; then
  echo "$label skipped: $bench is not built" >&2
  exit 0
fi
for command in "$@"; do
  if ! command -v "$command" >/dev/null; then
    echo "$label skipped: $command is not installed (scripts/install-deps.sh)" >&2
    exit 0
  fi
done
# lab.sh says on stdout when the lab cannot be built; that line is no figure.
QT_QPA_PLATFORM=offscreen bash "$top/tests/lab/lab.sh" run -- "$bench" |
  sed -u "/^lab unavailable: /{s/^/$label skipped: /;w /dev/stderr
d}"
exit 0
