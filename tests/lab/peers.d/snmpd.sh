# A real SNMP agent on the far host: net-snmp's snmpd with community "mirlon", no MIB files, and
# nothing read or kept outside the lab's run folder. The MIB browser tests read sysLocation and
# sysContact back from this configuration ($LAB_RUN_DIR/snmpd.conf) and compare every answer with
# net-snmp's own client.
#
# Community "siblings" sees sysDescr, two objects at 1.10 and 1.11 of the system group that only
# this agent has, and the interfaces group: nothing lies between 1.1 and 1.10 for it, so a walk of
# 1.1 meets answers under 1.10 and 1.11 right after 1.1.0.
if command -v snmpd >/dev/null; then
    mkdir -p "$LAB_RUN_DIR/snmp" &&
        cat >"$LAB_RUN_DIR/snmpd.conf" <<'CONF' &&
rocommunity mirlon
sysLocation far lab, rack 7
sysContact lab operator <snmp@lab.example>
override .1.3.6.1.2.1.1.10.0 octet_str "ten"
override .1.3.6.1.2.1.1.11.2 integer 11
view siblings included .1.3.6.1.2.1.1.1
view siblings included .1.3.6.1.2.1.1.10
view siblings included .1.3.6.1.2.1.1.11
view siblings included .1.3.6.1.2.1.2
rocommunity siblings default -V siblings
CONF
        lab_start_peer "$LAB_FAR" snmpd env SNMP_PERSISTENT_DIR="$LAB_RUN_DIR/snmp" \
            snmpd -f -Lo -C -c "$LAB_RUN_DIR/snmpd.conf" -M /dev/null -m "" udp:161 &&
        lab_wait_listen "$LAB_FAR" udp 161
else
    lab_log "snmpd is not installed: the lab has no SNMP agent (package snmpd)"
fi
