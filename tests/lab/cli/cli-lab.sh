#!/usr/bin/env bash
# sondel-cli against the lab's peers, run inside the client namespace by lab.sh:
#   cli-lab.sh SONDEL_CLI SCHEMA_FOLDER
# Every JSON Lines output is checked line by line with jq -e and against the tool's schema.
set -u
cli=$1 schemas=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_status() { # expected actual what
  [ "$1" = "$2" ] || fail "$3: exit status $2, expected $1"
}
check_jsonl() { # tool file what
  local tool=$1 file=$2
  [ -s "$file" ] || { fail "$3: no output"; return; }
  while IFS= read -r line; do
    printf '%s\n' "$line" | jq -e . >/dev/null || fail "$3: jq -e refuses: $line"
  done < "$file"
  python3 "$schemas/check-schemas.py" "$schemas" "$tool=$file" >/dev/null ||
    fail "$3: lines fail the $tool schema: $(python3 "$schemas/check-schemas.py" "$schemas" "$tool=$file" | head -3)"
}
summary_end() { tail -n 1 "$1" | jq -r .end; }

# Ping of a lab host: every echo answered.
"$cli" ping 192.0.2.20 --count 2 --format jsonl > "$work/ping.jsonl"
expect_status 0 $? "ping lab-host1"
check_jsonl ping "$work/ping.jsonl" "ping lab-host1"
[ "$(jq -s '[.[] | select(.type == "row" and .alive)] | length' "$work/ping.jsonl")" = 2 ] || fail "ping: two replies"

# An unreachable target: completed, not answered.
"$cli" ping 203.0.113.77 --count 1 --format jsonl > "$work/unreachable.jsonl"
expect_status 1 $? "ping of a silent address"
check_jsonl ping "$work/unreachable.jsonl" "ping of a silent address"

# A resolver failure: the window's message, nothing sent.
"$cli" ping no-such-host.lab --format jsonl > "$work/unresolved.jsonl" 2> "$work/unresolved.err"
expect_status 2 $? "ping of an unknown name"
check_jsonl ping "$work/unresolved.jsonl" "ping of an unknown name"
grep -q "Invalid Host or IP Entered" "$work/unresolved.err" || fail "the resolver failure names the window's message"

# Bad input: exit 2 and nothing on standard output.
for bad in "frob" "ports 192.0.2.20 --list 1,,2" "ports 192.0.2.20 --range 9-3" "scan 192.0.2.1/40" "ping" \
           "merge $work/none.nts" "scan 127.0.0.1 127.0.8.254" "mib walk 203.0.113.10 --snmp-version 4" \
           "mib walk 203.0.113.10 -v 3" "mib walk 203.0.113.10 -u labsha256" "mib walk 203.0.113.10 -v 3 -u u -a MD5"; do
  # shellcheck disable=SC2086
  "$cli" $bad > "$work/bad.out" 2> "$work/bad.err"
  status=$?
  expect_status 2 "$status" "$bad"
  [ "$(wc -l < "$work/bad.err")" = 1 ] || fail "$bad: not one line on stderr"
done

# Network Scan of the client link with its result file: hosts up, silent addresses down.
"$cli" scan 192.0.2.1 192.0.2.30 -o "$work/link.nts" > "$work/link.txt"
expect_status 1 $? "scan of the client link"
cmp -s "$work/link.nts" "$work/link.txt" || fail "the text rows are the result file's lines"
[ "$(wc -l < "$work/link.nts")" = 30 ] || fail "scan: 30 rows"
grep -q '^20 192.0.2.20 02:00:00:00:00:14 ' "$work/link.nts" || fail "scan: lab-host1 with its hardware address"

# Two shards of a /24 under GNU parallel, each from its own namespace (the client and lab-host1,
# which reach the far link alike, through lab-gw and lab-r2), merged, equal one run (round trips
# aside). parallel runs each job as `ip netns exec NAMESPACE sondel-cli ...`.
strip_rtt() { awk '{ $4 = ($4 == "---") ? "---" : "t"; print }' "$1"; }
"$cli" scan 203.0.113.0/24 -o "$work/whole.nts" > /dev/null
parallel -j2 --halt never --link ip netns exec {1} "$cli" scan 203.0.113.0/24 --shard {2}/2 -o "$work/part{2}.nts" \
  ::: sdl-client sdl-host1 ::: 1 2 > /dev/null
"$cli" merge "$work/part2.nts" "$work/part1.nts" -o "$work/merged.nts"
expect_status 0 $? "merge of two shards"
diff <(strip_rtt "$work/whole.nts") <(strip_rtt "$work/merged.nts") > /dev/null || fail "two shards merged differ from one run"
[ "$(wc -l < "$work/merged.nts")" = 254 ] || fail "merge: 254 rows"
grep -q '^10 203.0.113.10 ' "$work/merged.nts" || fail "merge: lab-far answers in its shard"
[ "$(grep -c ' down' "$work/merged.nts")" = 252 ] || fail "merge: the 252 silent addresses down"

# SIGINT half-way through a silent block: what was complete is written, the summary says so.
SONDEL_PROBES_IN_FLIGHT=8 "$cli" scan 203.0.113.100 203.0.113.163 --format jsonl -o "$work/cut.nts" > "$work/cut.jsonl" &
pid=$!
sleep 1.2
kill -INT $pid
wait $pid
expect_status 130 $? "scan stopped by SIGINT"
check_jsonl scan "$work/cut.jsonl" "scan stopped by SIGINT"
[ "$(summary_end "$work/cut.jsonl")" = interrupted ] || fail "SIGINT: the summary says interrupted"
done_rows=$(wc -l < "$work/cut.nts")
{ [ "$done_rows" -gt 0 ] && [ "$done_rows" -lt 64 ]; } || fail "SIGINT: $done_rows rows of 64 before the stop"

# ... and resumed: the rest appended, no address probed twice.
SONDEL_PROBES_IN_FLIGHT=8 "$cli" scan 203.0.113.100 203.0.113.163 --resume "$work/cut.nts" --format jsonl > "$work/rest.jsonl"
expect_status 1 $? "resumed scan"
check_jsonl scan "$work/rest.jsonl" "resumed scan"
[ "$(wc -l < "$work/cut.nts")" = 64 ] || fail "resume: 64 rows in all, not $(wc -l < "$work/cut.nts")"
[ "$(cut -d' ' -f1 "$work/cut.nts" | sort -n | uniq -d | wc -l)" = 0 ] || fail "resume: an address twice"
[ "$(jq -s '[.[] | select(.type == "row")] | length' "$work/rest.jsonl")" = $((64 - done_rows)) ] ||
  fail "resume: only the rest probed"

# SIGKILL half-way: nothing is written on the way out, yet the resumed run probes only what the
# result file does not hold, so lab-r2, which every echo to the far link passes, forwards no more
# echo requests to the block than its addresses and the probes that were in flight when it died.
in_flight=8
ip netns exec sdl-r2 nft -f - <<'NFT'
table ip clilab {
  counter echoes { }
  chain forward {
    type filter hook forward priority 0; policy accept;
    ip daddr 203.0.113.170-203.0.113.233 icmp type echo-request counter name echoes
  }
}
NFT
echoes() { ip netns exec sdl-r2 nft -j list counter ip clilab echoes | jq '.nftables[] | select(.counter) | .counter.packets'; }
SONDEL_PROBES_IN_FLIGHT=$in_flight "$cli" scan 203.0.113.170 203.0.113.233 -o "$work/killed.nts" > /dev/null &
pid=$!
sleep 2
kill -KILL $pid
wait $pid
expect_status 137 $? "scan killed by SIGKILL"
killed_rows=$(wc -l < "$work/killed.nts")
{ [ "$killed_rows" -gt 0 ] && [ "$killed_rows" -lt 64 ]; } || fail "SIGKILL: $killed_rows rows of 64 before the kill"
SONDEL_PROBES_IN_FLIGHT=$in_flight "$cli" scan 203.0.113.170 203.0.113.233 --resume "$work/killed.nts" > /dev/null
expect_status 1 $? "scan resumed after SIGKILL"
[ "$(wc -l < "$work/killed.nts")" = 64 ] || fail "resume after SIGKILL: 64 rows in all, not $(wc -l < "$work/killed.nts")"
[ "$(cut -d' ' -f1 "$work/killed.nts" | sort -n | uniq -d | wc -l)" = 0 ] || fail "resume after SIGKILL: a row twice"
sent=$(echoes)
{ [ -n "$sent" ] && [ "$sent" -ge 64 ] && [ "$sent" -le $((64 + in_flight)) ]; } ||
  fail "resume after SIGKILL: $sent echo requests for 64 addresses ($in_flight in flight at the kill)"
ip netns exec sdl-r2 nft delete table ip clilab

# The summary of a silent target and of a name that does not resolve, and their exit statuses
# (above): the run is done with everything lost, or an error with nothing sent.
[ "$(tail -n 1 "$work/unreachable.jsonl" | jq -c '[.end, .rows, .xmt, .rcv, .loss]')" = '["done",1,1,0,100]' ] ||
  fail "the silent target's summary: $(tail -n 1 "$work/unreachable.jsonl")"
[ "$(tail -n 1 "$work/unresolved.jsonl" | jq -c '[.end, .error, .rows, .xmt]')" = '["error","Invalid Host or IP Entered",0,0]' ] ||
  fail "the unknown name's summary: $(tail -n 1 "$work/unresolved.jsonl")"

# Trace Route to lab-far through both routers.
"$cli" trace 203.0.113.10 --format jsonl > "$work/trace.jsonl"
expect_status 0 $? "trace to lab-far"
check_jsonl trace "$work/trace.jsonl" "trace to lab-far"

# The port scans of lab-far, as JSON Lines and CSV.
"$cli" ports 203.0.113.10 --range 1-100 --format jsonl -o "$work/far.hps" > "$work/ports.jsonl"
expect_status 0 $? "ports of lab-far"
check_jsonl ports "$work/ports.jsonl" "ports of lab-far"
grep -q '^203.0.113.10 21 ' "$work/far.hps" || fail "ports: FTP open on lab-far"
"$cli" netports 192.0.2.20 192.0.2.21 --list 21,23,80 --format csv > "$work/net.csv"
expect_status 0 $? "netports of the two hosts"
[ "$(head -1 "$work/net.csv")" = $'type,tool,seq,host,port,service,state\r' ] || fail "netports: the CSV header"
[ "$(wc -l < "$work/net.csv")" = 7 ] || fail "netports: six records"

# NSLookup, Protocol Statistic and the MIB browser.
"$cli" lookup lab-host1 --format jsonl > "$work/lookup.jsonl"
expect_status 0 $? "lookup of lab-host1"
check_jsonl lookup "$work/lookup.jsonl" "lookup of lab-host1"
"$cli" stats ip --format jsonl > "$work/stats.jsonl"
expect_status 0 $? "stats ip"
check_jsonl stats "$work/stats.jsonl" "stats ip"
"$cli" mib get 203.0.113.10 1.1.0 --format jsonl > "$work/mib.jsonl"
expect_status 0 $? "mib get sysDescr of lab-far"
check_jsonl mib "$work/mib.jsonl" "mib get"
# Versions 2c and 3 (their rows against net-snmp's are the gtest lab_cli's); the passphrases only
# in the environment, never in what is written.
"$cli" mib walk 203.0.113.10 1 -v 2c --format jsonl > "$work/mib2c.jsonl"
expect_status 0 $? "mib walk -v 2c of lab-far"
check_jsonl mib "$work/mib2c.jsonl" "mib walk -v 2c"
SONDEL_SNMP_AUTH_PASSPHRASE=sha256-lab-pass SONDEL_SNMP_PRIV_PASSPHRASE=aes256-lab-pass \
  "$cli" mib walk 203.0.113.10 1 -v 3 -u labsha256 -l authPriv -a SHA-256 -x AES --format jsonl -o "$work/mib3.mbs" \
  > "$work/mib3.jsonl" 2> "$work/mib3.err"
expect_status 0 $? "mib walk -v 3 authPriv of lab-far"
check_jsonl mib "$work/mib3.jsonl" "mib walk -v 3"
[ "$(jq -s '[.[] | select(.type == "row")] | length' "$work/mib3.jsonl")" = "$(wc -l < "$work/mib3.mbs")" ] ||
  fail "mib walk -v 3: the result file holds the rows"
! grep -q -e sha256-lab-pass -e aes256-lab-pass "$work/mib3.jsonl" "$work/mib3.err" "$work/mib3.mbs" ||
  fail "mib walk -v 3: a passphrase was written"
SONDEL_SNMP_AUTH_PASSPHRASE=not-the-pass SONDEL_SNMP_PRIV_PASSPHRASE=aes256-lab-pass \
  "$cli" mib walk 203.0.113.10 1 -v 3 -u labsha256 -l authPriv -a SHA-256 -x AES --format jsonl \
  > "$work/mib3-bad.jsonl" 2> "$work/mib3-bad.err"
expect_status 1 $? "mib walk -v 3 with a wrong passphrase"
check_jsonl mib "$work/mib3-bad.jsonl" "mib walk -v 3 with a wrong passphrase"
[ "$(tail -n 1 "$work/mib3-bad.jsonl" | jq -c '[.end, .error, .rows]')" = \
  '["error","SNMPv3: wrong digest (authentication passphrase or protocol)",0]' ] ||
  fail "the wrong passphrase's summary: $(tail -n 1 "$work/mib3-bad.jsonl")"

# FTP against two real servers, the bytes compared with the files they serve: vsftpd on lab-far
# (anonymous, passive only; anonymous users write into incoming/) and pyftpdlib on lab-host2 with
# the lab's account, in active mode.
anon=${SONDEL_LAB_RUN_DIR:-/run/sdl-lab}/ftp/anon
"$cli" ftp ls 203.0.113.10 / --passive --format jsonl > "$work/ftp-ls.jsonl"
expect_status 0 $? "ftp ls of vsftpd"
check_jsonl ftp "$work/ftp-ls.jsonl" "ftp ls of vsftpd"
[ "$(jq -r 'select(.type == "row" and .name == "random.bin") | .size' "$work/ftp-ls.jsonl")" = 1048576 ] ||
  fail "ftp ls: random.bin with its size"
[ "$(jq -r 'select(.type == "row" and .name == "pub") | .kind' "$work/ftp-ls.jsonl")" = directory ] ||
  fail "ftp ls: pub a directory: $(grep '"pub"' "$work/ftp-ls.jsonl")"
for file in random.bin every-byte.bin "name with blanks.txt"; do
  "$cli" ftp get 203.0.113.10 "/$file" "$work/got-$file" --passive --format jsonl > "$work/ftp-get.jsonl"
  expect_status 0 $? "ftp get $file from vsftpd"
  check_jsonl ftp "$work/ftp-get.jsonl" "ftp get $file"
  cmp -s "$anon/$file" "$work/got-$file" || fail "ftp get $file: not the server's bytes"
done
head -c 300000 /dev/urandom > "$work/upload.bin"
"$cli" ftp put 203.0.113.10 "$work/upload.bin" "/incoming/cli-$$.bin" --passive > /dev/null
expect_status 0 $? "ftp put to vsftpd"
cmp -s "$work/upload.bin" "$anon/incoming/cli-$$.bin" || fail "ftp put: the server holds other bytes"
"$cli" ftp get 203.0.113.10 /no-such-file "$work/none" --passive > /dev/null 2> "$work/ftp.err"
expect_status 1 $? "ftp get of a missing file"
grep -q "550" "$work/ftp.err" || fail "ftp get of a missing file: the server's 550 on stderr: $(cat "$work/ftp.err")"

account=${SONDEL_LAB_RUN_DIR:-/run/sdl-lab}/pyftpdlib.account
if [ -r "$account" ]; then
  user=$(awk '$1 == "user" { print $2 }' "$account")
  home=$(awk '$1 == "home" { print $2 }' "$account")
  export SONDEL_FTP_PASSWORD
  SONDEL_FTP_PASSWORD=$(awk '$1 == "password" { print $2 }' "$account")
  "$cli" ftp ls 192.0.2.21 / --user "$user" --format jsonl > "$work/py-ls.jsonl"
  expect_status 0 $? "ftp ls of pyftpdlib"
  check_jsonl ftp "$work/py-ls.jsonl" "ftp ls of pyftpdlib"
  jq -s -e 'any(.[]; .type == "row" and .name == "readme.txt")' "$work/py-ls.jsonl" > /dev/null ||
    fail "ftp ls of pyftpdlib: readme.txt: $(head -c 800 "$work/py-ls.jsonl")"
  "$cli" ftp get 192.0.2.21 /random.bin "$work/py-random.bin" --user "$user" > /dev/null
  expect_status 0 $? "ftp get from pyftpdlib"
  cmp -s "$home/random.bin" "$work/py-random.bin" || fail "ftp get from pyftpdlib: not the server's bytes"
  "$cli" ftp put 192.0.2.21 "$work/upload.bin" "/upload/cli-$$.bin" --user "$user" > /dev/null
  expect_status 0 $? "ftp put to pyftpdlib"
  cmp -s "$work/upload.bin" "$home/upload/cli-$$.bin" || fail "ftp put to pyftpdlib: the server holds other bytes"
  unset SONDEL_FTP_PASSWORD
else
  fail "no pyftpdlib account at $account"
fi

echo "sondel-cli lab: $failures failures"
[ "$failures" = 0 ]
