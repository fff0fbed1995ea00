#!/usr/bin/env bash
# Runs CMD... inside the lab's client namespace (as the command of `lab.sh run`) while lab-far also
# serves a Telnet login on port 2223, where the picture tool's Telnet window connects.
#
#   with-login-telnetd.sh CMD...
#
# The lab's own telnetd (tests/lab/peers.d/telnetd.sh) starts a shell at once and first prints
# this machine's kernel and name. This one is the same inetutils telnetd under socat, but with
# /bin/login and without that host information (-h), in a UTS namespace of its own named lab-far:
# the window shows "lab-far login:" and nothing of the machine. Whatever it started ends with the
# lab, as everything still running in a lab namespace does.
set -euo pipefail
port=2223
ip netns exec sdl-far unshare --uts sh -c \
  'hostname lab-far && exec socat TCP-LISTEN:'"$port"',reuseaddr,fork EXEC:"/usr/sbin/telnetd -h"' \
  </dev/null >/dev/null 2>&1 &
peer=$!
trap 'kill "$peer" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  ip netns exec sdl-far ss -Hlnt "sport = :$port" | grep -q . && break
  sleep 0.1
done
"$@"
