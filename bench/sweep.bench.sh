#!/usr/bin/env bash
# Network Scan and Trace Route with their probes in flight together beside fping and traceroute,
# and the rows of a pipelined sweep against the one-at-a-time walk (its time against fping's too),
# and Trace Route in rounds beside mtr, inside the lab.
exec bash "$(dirname "$0")/lab-bench.sh" "sweep benchmarks" sweep_bench fping traceroute mtr nft
