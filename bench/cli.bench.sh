#!/usr/bin/env bash
# sondel-cli beside fping, the Network Scan window and iputils ping, inside the lab.
exec bash "$(dirname "$0")/lab-bench.sh" "cli benchmarks" cli_lab_bench fping ping
