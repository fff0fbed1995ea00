# A second real SNMP agent, on lab-host2 port 161: snmpsim (Debian's snmpsim) serving a small
# recorded device, one data file per community:
# - "mirlon": the system group and a two-port interfaces table;
# - "slow": the same objects, each answered after 500 ms, as a busy or far device answers.
# Over version 3 the context name picks the data file ("mirlon"), for two users: simsha256
# (SHA-256 with AES-128) and simmd5 (MD5 with DES).
# It runs as nobody; its data and index cache stay in the lab's run folder.
if command -v snmpsimd >/dev/null; then
    LAB_SNMPSIM=$LAB_RUN_DIR/snmpsim
    mkdir -p "$LAB_SNMPSIM/data" "$LAB_SNMPSIM/cache" &&
        chown nobody:nogroup "$LAB_SNMPSIM/cache" &&
        cat >"$LAB_SNMPSIM/data/mirlon.snmprec" <<'RECORDS' &&
1.3.6.1.2.1.1.1.0|4|Simulated access switch
1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.8072.3.2.10
1.3.6.1.2.1.1.3.0|67|4321
1.3.6.1.2.1.1.4.0|4|sim operator
1.3.6.1.2.1.1.5.0|4|lab-sim
1.3.6.1.2.1.1.6.0|4|sim lab
1.3.6.1.2.1.1.7.0|2|72
1.3.6.1.2.1.2.1.0|2|2
1.3.6.1.2.1.2.2.1.1.1|2|1
1.3.6.1.2.1.2.2.1.1.2|2|2
1.3.6.1.2.1.2.2.1.2.1|4|lo
1.3.6.1.2.1.2.2.1.2.2|4|eth0
1.3.6.1.2.1.2.2.1.3.1|2|24
1.3.6.1.2.1.2.2.1.3.2|2|6
1.3.6.1.2.1.2.2.1.4.1|2|65536
1.3.6.1.2.1.2.2.1.4.2|2|1500
1.3.6.1.2.1.2.2.1.10.1|65|1234
1.3.6.1.2.1.2.2.1.10.2|65|987654
RECORDS
        sed 's/^\([^|]*\)|\([^|]*\)|\(.*\)$/\1|\2:delay|value=\3,wait=500/' "$LAB_SNMPSIM/data/mirlon.snmprec" \
            >"$LAB_SNMPSIM/data/slow.snmprec" &&
        lab_start_peer "$LAB_HOST2" snmpsim snmpsimd --data-dir="$LAB_SNMPSIM/data" \
            --cache-dir="$LAB_SNMPSIM/cache" --agent-udpv4-endpoint="$LAB_HOST2_ADDR:161" \
            --v3-user=simsha256 --v3-auth-key=sha256-sim-pass --v3-auth-proto=SHA256 \
            --v3-priv-key=aes-sim-pass --v3-priv-proto=AES \
            --v3-user=simmd5 --v3-auth-key=md5-sim-pass --v3-auth-proto=MD5 \
            --v3-priv-key=des-sim-pass --v3-priv-proto=DES \
            --process-user=nobody --process-group=nogroup --logging-method=stderr &&
        lab_wait_listen "$LAB_HOST2" udp 161 20
else
    lab_log "snmpsim is not installed: the lab has one SNMP agent only (package snmpsim)"
fi
