#!/usr/bin/env bash
# Echoes of a whole sweep through the ICMP helper beside fping and beside raw sockets of the
# program itself, inside the lab.
exec bash "$(dirname "$0")/lab-bench.sh" "icmp helper benchmarks" icmp_helper_bench fping
