#!/usr/bin/env bash
# The network port scan beside nmap's connect scan in the same run, over the client's loopback and
# over lab-far while its firewall drops most connects, inside the lab.
exec bash "$(dirname "$0")/lab-bench.sh" "portscan benchmarks" portscan_bench nmap nft
