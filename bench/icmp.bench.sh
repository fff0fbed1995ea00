#!/usr/bin/env bash
# ICMP figures of Ping and Network Scan inside the lab: echo overhead against iputils ping, and
# the wall time of a sweep of silent addresses against fping's and against its floor.
exec bash "$(dirname "$0")/lab-bench.sh" "icmp benchmarks" icmp_lab_bench ping fping
