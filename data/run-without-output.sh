#!/usr/bin/env bash
# Runs a checker and passes only when it succeeds without a word: warnings fail as errors do.
# Usage: run-without-output.sh CHECKER [ARGS...]
set -uo pipefail
output=$("$@" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$output" ]; then
  printf '%s\n' "$output"
  echo "$1 exited with $status and said the above" >&2
  exit 1
fi
