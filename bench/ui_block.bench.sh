#!/usr/bin/env bash
# How long the tool windows' thread is held while their workers wait on a silent lab network,
# and how soon Stop ends such a wait.
exec bash "$(dirname "$0")/lab-bench.sh" "ui block benchmark" ui_block_bench nft
