#!/usr/bin/env bash
# A Network Scan of a whole /16 of loopback beside fping (its time, row cost, peak memory against
# fping's and the longest hold of the window's thread), Load of a 100,000-line file and of 50,000
# lines in the costliest order, Save of 100,000 rows, and Ping of 200 echoes to an on-link host
# beside ping, inside the lab.
exec bash "$(dirname "$0")/lab-bench.sh" "big block benchmarks" big_block_bench fping ping /usr/bin/time
