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
           "merge $work/none.nts" "scan 10.0.0.0/16"; do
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

# Two shards of a /24 side by side under GNU parallel, merged, equal one run (round trips aside).
strip_rtt() { awk '{ $4 = ($4 == "---") ? "---" : "t"; print }' "$1"; }
"$cli" scan 192.0.2.0/24 -o "$work/whole.nts" > /dev/null
if command -v parallel > /dev/null; then
  parallel -j2 "$cli" scan 192.0.2.0/24 --shard {}/2 -o "$work/part{}.nts" ::: 1 2 > /dev/null
else
  for i in 1 2; do "$cli" scan 192.0.2.0/24 --shard $i/2 -o "$work/part$i.nts" > /dev/null & done; wait
fi
"$cli" merge "$work/part2.nts" "$work/part1.nts" -o "$work/merged.nts"
expect_status 0 $? "merge of two shards"
diff <(strip_rtt "$work/whole.nts") <(strip_rtt "$work/merged.nts") > /dev/null || fail "two shards merged differ from one run"
[ "$(wc -l < "$work/merged.nts")" = 254 ] || fail "merge: 254 rows"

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

echo "sondel-cli lab: $failures failures"
[ "$failures" = 0 ]
