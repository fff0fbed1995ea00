# A real SNMP agent on the far host: net-snmp's snmpd, community "mirlon", no MIB files, nothing
# read or kept outside the lab's run folder. The MIB browser tests read sysLocation and
# sysContact back from this configuration ($LAB_RUN_DIR/snmpd.conf) and compare with net-snmp's
# own client.
if command -v snmpd >/dev/null; then
    mkdir -p "$LAB_RUN_DIR/snmp" &&
        cat >"$LAB_RUN_DIR/snmpd.conf" <<'CONF' &&
rocommunity mirlon
sysLocation far lab, rack 7
sysContact lab operator <snmp@lab.example>
CONF
        lab_start_peer "$LAB_FAR" snmpd env SNMP_PERSISTENT_DIR="$LAB_RUN_DIR/snmp" \
            snmpd -f -Lo -C -c "$LAB_RUN_DIR/snmpd.conf" -M /dev/null -m "" udp:161 &&
        lab_wait_listen "$LAB_FAR" udp 161
else
    lab_log "snmpd is not installed: the lab has no SNMP agent (package snmpd)"
fi
