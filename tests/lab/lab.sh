#!/usr/bin/env bash
# The lab: a small network of Linux network namespaces on this machine, so that probes have real
# hosts, routers and peers to talk to without a single packet leaving the machine.
#
#   lab.sh up              build the lab (tears down any old one first)
#   lab.sh down            remove everything the lab made; safe when nothing exists
#   lab.sh run -- CMD...   up, run CMD inside the client namespace, down whatever happens,
#                          exit with CMD's status
#
# Sourcing this file gives the functions without running a command.
#
# Topology (documentation ranges only):
#
#   sdl-client eth0 192.0.2.10 ─┐
#   sdl-host1  eth0 192.0.2.20 ─┤ bridge br0 in sdl-switch
#   sdl-host2  eth0 192.0.2.21 ─┤ (client link 192.0.2.0/24)
#   sdl-gw     eth0 192.0.2.1  ─┘
#   sdl-gw     eth1 198.51.100.1  ── sdl-r2  eth0 198.51.100.2   (transit link 198.51.100.0/24)
#   sdl-r2     eth1 203.0.113.1   ── sdl-far eth0 203.0.113.10   (far link 203.0.113.0/24)
#
# Every link also carries IPv6, one /64 of 2001:db8::/32 each, with the same last numbers:
# client link 2001:db8:1::/64 (client ::10, host1 ::20, host2 ::21, gw ::1), transit link
# 2001:db8:2::/64 (gw ::1, r2 ::2), far link 2001:db8:3::/64 (r2 ::1, far ::10), routed alike.

LAB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

LAB_SWITCH=sdl-switch
LAB_CLIENT=sdl-client
LAB_HOST1=sdl-host1
LAB_HOST2=sdl-host2
LAB_GW=sdl-gw
LAB_R2=sdl-r2
LAB_FAR=sdl-far
# The switch first: its bridge must exist before the client-link ports are plugged in.
LAB_NAMESPACES=("$LAB_SWITCH" "$LAB_CLIENT" "$LAB_HOST1" "$LAB_HOST2" "$LAB_GW" "$LAB_R2" "$LAB_FAR")
# Namespaces whose programs may look up names: all but the switch, which only forwards frames.
LAB_NAMED_NAMESPACES=("$LAB_CLIENT" "$LAB_HOST1" "$LAB_HOST2" "$LAB_GW" "$LAB_R2" "$LAB_FAR")

LAB_CLIENT_ADDR=192.0.2.10
LAB_HOST1_ADDR=192.0.2.20
LAB_HOST2_ADDR=192.0.2.21
LAB_GW_ADDR=192.0.2.1
LAB_GW_TRANSIT_ADDR=198.51.100.1
LAB_R2_ADDR=198.51.100.2
LAB_R2_FAR_ADDR=203.0.113.1
LAB_FAR_ADDR=203.0.113.10

LAB_CLIENT_ADDR6=2001:db8:1::10
LAB_HOST1_ADDR6=2001:db8:1::20
LAB_HOST2_ADDR6=2001:db8:1::21
LAB_GW_ADDR6=2001:db8:1::1
LAB_GW_TRANSIT_ADDR6=2001:db8:2::1
LAB_R2_ADDR6=2001:db8:2::2
LAB_R2_FAR_ADDR6=2001:db8:3::1
LAB_FAR_ADDR6=2001:db8:3::10

# Fixed hardware addresses make ARP answers predictable: 02:00:00:00:<link>:<last octet in hex>.
LAB_CLIENT_MAC=02:00:00:00:00:0a

LAB_RUN_DIR=/run/sdl-lab
# Outside the run folder so that `down` may remove that folder while a run holds the lock. The
# lock is held on descriptor 9, which no program started in the lab inherits: a straggler must
# not keep the next run waiting.
LAB_LOCK_FILE=/run/lock/sdl-lab.lock
# Files here are sourced by `up` after the network stands; each starts its peers with lab_start_peer.
LAB_PEERS_DIR="$LAB_DIR/peers.d"

lab_log() { printf 'lab: %s\n' "$*" >&2; }

lab_ns_exists() { [ -e "/run/netns/$1" ]; }

lab_sysctl() { # NS KEY VALUE
    local ns=$1 key=$2 value=$3
    ip netns exec "$ns" sh -c 'echo "$1" > "/proc/sys/$2"' sh "$value" "${key//.//}"
}

# A veth pair made directly inside the two namespaces, so that no interface ever appears in the
# machine's own namespace, not even for a moment.
lab_link() { # NS_A IF_A NS_B IF_B
    ip -n "$1" link add "$2" type veth peer name "$4" netns "$3"
}

lab_addr() { # NS IF ADDR/PREFIX MAC ADDR6/PREFIX
    ip -n "$1" link set dev "$2" address "$4" &&
        ip -n "$1" addr add "$3" dev "$2" &&
        ip -n "$1" addr add "$5" dev "$2" nodad &&
        ip -n "$1" link set dev "$2" up
}

lab_make_namespaces() {
    local ns
    for ns in "${LAB_NAMESPACES[@]}"; do
        ip netns add "$ns" || return 1
        # IPv6 is set before any interface exists, so that every link inherits it: on, with
        # addresses usable at once (no duplicate address detection to wait for) and fixed routes
        # only (no router solicitations sent, no router advertisements taken).
        local key
        for key in disable_ipv6:0 accept_dad:0 dad_transmits:0 router_solicitations:0 accept_ra:0 forwarding:0; do
            lab_sysctl "$ns" "net.ipv6.conf.all.${key%%:*}" "${key#*:}" || return 1
            lab_sysctl "$ns" "net.ipv6.conf.default.${key%%:*}" "${key#*:}" || return 1
        done
        ip -n "$ns" link set dev lo up || return 1
        # New namespaces may inherit forwarding from the machine; only the routers forward.
        lab_sysctl "$ns" net.ipv4.ip_forward 0 || return 1
        # Error answers (time exceeded, port unreachable) must come every time a test asks.
        lab_sysctl "$ns" net.ipv4.icmp_ratelimit 0 || return 1
        lab_sysctl "$ns" net.ipv6.icmp.ratelimit 0 || return 1
    done
}

lab_make_client_link() {
    ip -n "$LAB_SWITCH" link add br0 type bridge stp_state 0 forward_delay 0 || return 1
    ip -n "$LAB_SWITCH" link set dev br0 up || return 1
    local ns port addr mac addr6
    while read -r ns port addr mac addr6; do
        lab_link "$LAB_SWITCH" "$port" "$ns" eth0 || return 1
        ip -n "$LAB_SWITCH" link set dev "$port" master br0 up || return 1
        lab_addr "$ns" eth0 "$addr/24" "$mac" "$addr6/64" || return 1
    done <<EOF
$LAB_CLIENT port-client $LAB_CLIENT_ADDR $LAB_CLIENT_MAC $LAB_CLIENT_ADDR6
$LAB_HOST1 port-host1 $LAB_HOST1_ADDR 02:00:00:00:00:14 $LAB_HOST1_ADDR6
$LAB_HOST2 port-host2 $LAB_HOST2_ADDR 02:00:00:00:00:15 $LAB_HOST2_ADDR6
$LAB_GW port-gw $LAB_GW_ADDR 02:00:00:00:00:01 $LAB_GW_ADDR6
EOF
}

lab_make_routed_links() {
    lab_link "$LAB_GW" eth1 "$LAB_R2" eth0 || return 1
    lab_addr "$LAB_GW" eth1 "$LAB_GW_TRANSIT_ADDR/24" 02:00:00:00:01:01 "$LAB_GW_TRANSIT_ADDR6/64" || return 1
    lab_addr "$LAB_R2" eth0 "$LAB_R2_ADDR/24" 02:00:00:00:01:02 "$LAB_R2_ADDR6/64" || return 1

    lab_link "$LAB_R2" eth1 "$LAB_FAR" eth0 || return 1
    lab_addr "$LAB_R2" eth1 "$LAB_R2_FAR_ADDR/24" 02:00:00:00:02:01 "$LAB_R2_FAR_ADDR6/64" || return 1
    lab_addr "$LAB_FAR" eth0 "$LAB_FAR_ADDR/24" 02:00:00:00:02:0a "$LAB_FAR_ADDR6/64" || return 1

    local ns
    for ns in "$LAB_CLIENT" "$LAB_HOST1" "$LAB_HOST2"; do
        ip -n "$ns" route add default via "$LAB_GW_ADDR" || return 1
        ip -n "$ns" -6 route add default via "$LAB_GW_ADDR6" || return 1
    done
    ip -n "$LAB_GW" route add 203.0.113.0/24 via "$LAB_R2_ADDR" || return 1
    ip -n "$LAB_GW" -6 route add 2001:db8:3::/64 via "$LAB_R2_ADDR6" || return 1
    ip -n "$LAB_R2" route add default via "$LAB_GW_TRANSIT_ADDR" || return 1
    ip -n "$LAB_R2" -6 route add default via "$LAB_GW_TRANSIT_ADDR6" || return 1
    ip -n "$LAB_FAR" route add default via "$LAB_R2_FAR_ADDR" || return 1
    ip -n "$LAB_FAR" -6 route add default via "$LAB_R2_FAR_ADDR6" || return 1

    for ns in "$LAB_GW" "$LAB_R2"; do
        lab_sysctl "$ns" net.ipv4.ip_forward 1 || return 1
        lab_sysctl "$ns" net.ipv6.conf.all.forwarding 1 || return 1
    done
}

lab_hosts_file() {
    cat <<EOF
127.0.0.1 localhost
$LAB_CLIENT_ADDR lab-client
$LAB_HOST1_ADDR lab-host1
$LAB_HOST2_ADDR lab-host2
$LAB_GW_ADDR lab-gw
$LAB_GW_TRANSIT_ADDR lab-gw-transit
$LAB_R2_ADDR lab-r2
$LAB_R2_FAR_ADDR lab-r2-far
$LAB_FAR_ADDR lab-far
::1 localhost ip6-localhost
$LAB_CLIENT_ADDR6 lab-client-v6 lab-client
$LAB_HOST1_ADDR6 lab-host1-v6 lab-host1
$LAB_HOST2_ADDR6 lab-host2-v6 lab-host2
$LAB_GW_ADDR6 lab-gw-v6 lab-gw
$LAB_GW_TRANSIT_ADDR6 lab-gw-transit-v6 lab-gw-transit
$LAB_R2_ADDR6 lab-r2-v6 lab-r2
$LAB_R2_FAR_ADDR6 lab-r2-far-v6 lab-r2-far
$LAB_FAR_ADDR6 lab-far-v6 lab-far
EOF
}

# `ip netns exec` lays the files of /etc/netns/<ns>/ over /etc. A name that is not in the hosts
# file goes to a resolver on the namespace's own loopback, where nothing listens: the lookup fails
# at once and no query leaves the lab.
lab_write_name_files() {
    local ns dir
    for ns in "${LAB_NAMED_NAMESPACES[@]}"; do
        dir=/etc/netns/$ns
        mkdir -p "$dir" || return 1
        lab_hosts_file >"$dir/hosts" || return 1
        printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$dir/resolv.conf" || return 1
        printf 'hosts: files dns\n' >"$dir/nsswitch.conf" || return 1
    done
}

lab_start_peers() {
    local file
    [ -d "$LAB_PEERS_DIR" ] || return 0
    for file in "$LAB_PEERS_DIR"/*.sh; do
        [ -e "$file" ] || continue
        # shellcheck source=/dev/null
        source "$file" || { lab_log "peers from $file did not start"; return 1; }
    done
}

# Starts a daemon inside a lab namespace and records its pid, so that `down` ends it before the
# namespaces go. Run daemons in the foreground (no self-forking), or the pid recorded is not theirs.
lab_start_peer() { # NS NAME CMD...
    local ns=$1 name=$2
    shift 2
    mkdir -p "$LAB_RUN_DIR" || return 1
    ip netns exec "$ns" "$@" </dev/null >"$LAB_RUN_DIR/$name.log" 2>&1 9>&- &
    echo $! >"$LAB_RUN_DIR/$name.pid"
}

# Waits until something in NS listens on PROTO (tcp or udp) PORT; SECONDS bounds the wait.
lab_wait_listen() { # NS PROTO PORT [SECONDS]
    local flag=-t
    [ "$2" = udp ] && flag=-u
    lab_wait_listener "$1" "$flag" "sport = :$3" "$2/$3" "${4:-5}"
}

# Waits until something in NS listens on TCP ADDRESS:PORT ("[2001:db8::1]:21" for IPv6).
lab_wait_listen_on() { # NS ADDRESS:PORT [SECONDS]
    lab_wait_listener "$1" -t "src $2" "tcp $2" "${3:-5}"
}

# Waits until ss in NS lists a listening socket of FLAG (-t, -u) that FILTER matches; WHAT names
# it in the log when none comes within SECONDS.
lab_wait_listener() { # NS FLAG FILTER WHAT SECONDS
    local ns=$1 flag=$2 filter=$3 what=$4 deadline=$((SECONDS + $5))
    until ip netns exec "$ns" ss -Hln "$flag" "$filter" | grep -q .; do
        [ "$SECONDS" -lt "$deadline" ] || { lab_log "nothing listens on $what in $ns"; return 1; }
        sleep 0.1
    done
}

lab_ns_of_pid() { ip netns identify "$1" 2>/dev/null; }

lab_is_lab_ns() { case "$1" in sdl-?*) return 0 ;; *) return 1 ;; esac; }

# True while any of the pids still runs; a zombie has ended and only waits for its parent.
lab_any_running() {
    local pid state
    for pid in "$@"; do
        state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$pid/status" 2>/dev/null)
        [ -n "$state" ] && [ "$state" != Z ] && return 0
    done
    return 1
}

# Ends pids with TERM, then KILL after a short grace.
lab_end_pids() {
    [ $# -gt 0 ] || return 0
    kill -TERM "$@" 2>/dev/null
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        lab_any_running "$@" || return 0
        sleep 0.1
    done
    kill -KILL "$@" 2>/dev/null
    return 0
}

lab_stop_peers() {
    local file pid pids=()
    [ -d "$LAB_RUN_DIR" ] || return 0
    for file in "$LAB_RUN_DIR"/*.pid; do
        [ -e "$file" ] || continue
        pid=$(<"$file")
        # A pid file may outlive its process and the pid be reused: end it only if it is in the lab.
        if [[ $pid =~ ^[0-9]+$ ]] && lab_is_lab_ns "$(lab_ns_of_pid "$pid")"; then
            pids+=("$pid")
        fi
    done
    lab_end_pids "${pids[@]}"
}

# Whatever still runs inside a lab namespace was started by the lab or by a test in it.
lab_stop_stragglers() {
    local ns pids=()
    for ns in "${LAB_NAMESPACES[@]}"; do
        lab_ns_exists "$ns" || continue
        # shellcheck disable=SC2207
        pids+=($(ip netns pids "$ns" 2>/dev/null))
    done
    lab_end_pids "${pids[@]}"
}

lab_down() {
    lab_stop_peers
    lab_stop_stragglers
    local ns
    for ns in "${LAB_NAMESPACES[@]}"; do
        if lab_ns_exists "$ns"; then
            ip netns del "$ns" || lab_log "could not remove namespace $ns"
        fi
        rm -rf "/etc/netns/$ns"
    done
    rmdir /etc/netns 2>/dev/null
    rm -rf "$LAB_RUN_DIR"
    return 0
}

# Why the lab cannot be built here, or nothing when it can.
lab_unavailable_reason() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "the lab needs root to build network namespaces"
    elif ! command -v ip >/dev/null; then
        echo "the lab needs iproute2 (ip)"
    fi
}

lab_up() {
    lab_down
    lab_make_namespaces &&
        lab_make_client_link &&
        lab_make_routed_links &&
        lab_write_name_files &&
        lab_start_peers
}

lab_export_environment() {
    export SONDEL_LAB=1
    export SONDEL_LAB_RUN_DIR=$LAB_RUN_DIR
    export SONDEL_LAB_CLIENT_ADDR=$LAB_CLIENT_ADDR SONDEL_LAB_HOST1_ADDR=$LAB_HOST1_ADDR
    export SONDEL_LAB_HOST2_ADDR=$LAB_HOST2_ADDR SONDEL_LAB_GW_ADDR=$LAB_GW_ADDR
    export SONDEL_LAB_R2_ADDR=$LAB_R2_ADDR SONDEL_LAB_FAR_ADDR=$LAB_FAR_ADDR
    export SONDEL_LAB_CLIENT_ADDR6=$LAB_CLIENT_ADDR6 SONDEL_LAB_HOST1_ADDR6=$LAB_HOST1_ADDR6
    export SONDEL_LAB_HOST2_ADDR6=$LAB_HOST2_ADDR6 SONDEL_LAB_GW_ADDR6=$LAB_GW_ADDR6
    export SONDEL_LAB_R2_ADDR6=$LAB_R2_ADDR6 SONDEL_LAB_FAR_ADDR6=$LAB_FAR_ADDR6
}

# Runs CMD without a lab, telling it why, so that lab tests skip with that reason. With
# SONDEL_LAB_REQUIRED=1 (a machine that must run them) a missing lab is a failure instead.
lab_run_unavailable() { # REASON CMD...
    local reason=$1
    shift
    if [ "${SONDEL_LAB_REQUIRED:-0}" = 1 ]; then
        lab_log "lab required but unavailable: $reason"
        return 1
    fi
    echo "lab unavailable: $reason"
    SONDEL_LAB_UNAVAILABLE=$reason "$@"
}

lab_lock() {
    mkdir -p "$(dirname "$LAB_LOCK_FILE")" || return 1
    exec 9>"$LAB_LOCK_FILE" || return 1
    # One lab per machine: a second run waits for the first instead of tearing its lab down.
    flock -w 900 9 || { lab_log "another lab run holds $LAB_LOCK_FILE"; return 1; }
}

LAB_CHILD_PID=

lab_on_signal() { # SIGNAL_NUMBER
    trap - INT TERM HUP
    if [ -n "$LAB_CHILD_PID" ]; then
        lab_end_pids "$LAB_CHILD_PID"
        wait "$LAB_CHILD_PID" 2>/dev/null
    fi
    exit $((128 + $1))
}

lab_run() { # CMD...
    local reason
    reason=$(lab_unavailable_reason)
    if [ -n "$reason" ]; then
        lab_run_unavailable "$reason" "$@"
        return
    fi
    lab_lock || return 1
    # Trapping EXIT tears the lab down on every way out; INT, TERM and HUP first end the command,
    # which runs in the background so that the shell can react while it runs.
    trap lab_down EXIT
    trap 'lab_on_signal 2' INT
    trap 'lab_on_signal 15' TERM
    trap 'lab_on_signal 1' HUP

    local errors
    errors=$(mktemp) || return 1
    if ! lab_up 2>"$errors"; then
        if ! lab_ns_exists "$LAB_SWITCH"; then
            # Not even the first namespace: this machine cannot make them (a container without
            # the privilege, for one). That is the lab being unavailable, not broken.
            reason="cannot create network namespaces: $(head -n 1 "$errors")"
            rm -f "$errors"
            lab_down
            lab_run_unavailable "$reason" "$@"
            return
        fi
        cat "$errors" >&2
        rm -f "$errors"
        lab_log "building the lab failed"
        return 1
    fi
    cat "$errors" >&2
    rm -f "$errors"

    unset SONDEL_LAB_UNAVAILABLE
    lab_export_environment
    # A background command of a script starts with INT and QUIT ignored; give the command the
    # defaults back so that it behaves as it would when started by hand.
    # The client has no DHCP lease: the machine's own lease files, visible through the shared file
    # system, are covered with empty folders in the command's private mount namespace.
    ip netns exec "$LAB_CLIENT" unshare --mount --propagation private sh -c '
        for folder in /var/lib/dhcp /var/lib/dhclient /run/systemd/netif/leases /var/lib/NetworkManager; do
            [ -d "$folder" ] && mount -t tmpfs -o size=64k,mode=755 lab-no-lease "$folder"
        done
        exec env --default-signal=INT,QUIT "$@"' lab-client "$@" <&0 9>&- &
    LAB_CHILD_PID=$!
    local status
    wait "$LAB_CHILD_PID"
    status=$?
    LAB_CHILD_PID=
    return "$status"
}

lab_main() {
    local command=${1:-}
    shift || true
    case "$command" in
    up)
        lab_lock || return 1
        lab_up || { lab_log "building the lab failed"; lab_down; return 1; }
        ;;
    down)
        lab_lock || return 1
        lab_down
        ;;
    run)
        [ "${1:-}" = -- ] && shift
        [ $# -gt 0 ] || { echo "usage: lab.sh run -- CMD..." >&2; return 2; }
        lab_run "$@"
        ;;
    *)
        echo "usage: lab.sh up | down | run -- CMD..." >&2
        return 2
        ;;
    esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    lab_main "$@"
    exit
fi
