# A real SNMP agent on the far host, on UDP port 161 of both families: net-snmp's snmpd with
# community "mirlon" (IPv4 and IPv6 senders alike), no MIB files, and
# nothing read or kept outside the lab's run folder. The MIB browser tests read sysLocation and
# sysContact back from this configuration ($LAB_RUN_DIR/snmpd.conf) and compare every answer with
# net-snmp's own client.
#
# Community "siblings" sees sysDescr, two objects at 1.10 and 1.11 of the system group that only
# this agent has, and the interfaces group: nothing lies between 1.1 and 1.10 for it, so a walk of
# 1.1 meets answers under 1.10 and 1.11 right after 1.1.0.
#
# Community "onlyone" is answered in version 1 only: a version 2c request with it goes unanswered,
# as from an agent that knows no version 2c.
#
# Version 3 users, one for each security level and protocol the MIB browser offers (the
# passphrases are the lab's own, in the clear only here): labnone (noAuthNoPriv), labmd5 (MD5,
# authNoPriv), labsha (SHA-1, authNoPriv), labsha224 (SHA-224 with DES), labsha256 (SHA-256 with
# AES-128), labsha384 (SHA-384 with AES-128), labsha512 (SHA-512, authNoPriv), labdes (SHA-1
# with DES). Each may read everything at its own level.
if command -v snmpd >/dev/null; then
    mkdir -p "$LAB_RUN_DIR/snmp" &&
        cat >"$LAB_RUN_DIR/snmpd.conf" <<'CONF' &&
rocommunity mirlon
rocommunity6 mirlon
sysLocation far lab, rack 7
sysContact lab operator <snmp@lab.example>
override .1.3.6.1.2.1.1.10.0 octet_str "ten"
override .1.3.6.1.2.1.1.11.2 integer 11
view siblings included .1.3.6.1.2.1.1.1
view siblings included .1.3.6.1.2.1.1.10
view siblings included .1.3.6.1.2.1.1.11
view siblings included .1.3.6.1.2.1.2
rocommunity siblings default -V siblings
com2sec onlyone default onlyone
group onlyone v1 onlyone
view everything included .1
access onlyone "" v1 noauth exact everything none none
createUser labnone
createUser labmd5 MD5 "md5-lab-pass"
createUser labsha SHA "sha-lab-pass"
createUser labsha224 SHA-224 "sha224-lab-pass" DES "des224-lab-pass"
createUser labsha256 SHA-256 "sha256-lab-pass" AES "aes256-lab-pass"
createUser labsha384 SHA-384 "sha384-lab-pass" AES "aes384-lab-pass"
createUser labsha512 SHA-512 "sha512-lab-pass"
createUser labdes SHA "shades-lab-pass" DES "des-lab-pass"
rouser labnone noauth
rouser labmd5 auth
rouser labsha auth
rouser labsha224 priv
rouser labsha256 priv
rouser labsha384 priv
rouser labsha512 auth
rouser labdes priv
CONF
        lab_start_peer "$LAB_FAR" snmpd env SNMP_PERSISTENT_DIR="$LAB_RUN_DIR/snmp" \
            snmpd -f -Lo -C -c "$LAB_RUN_DIR/snmpd.conf" -M /dev/null -m "" udp:161,udp6:161 &&
        lab_wait_listen "$LAB_FAR" udp 161
    # The same agent behind a slow link: the far host's UDP ports 1161 and 1162 pass every request
    # on to it after 80 ms and 500 ms, and every answer back at once. The kernel may lack netem, so
    # the delay is a relay of the lab's own; other ports keep the far link's addresses as they are.
    if command -v python3 >/dev/null; then
        cat >"$LAB_RUN_DIR/lab_udp_delay.py" <<'RELAY' &&
import asyncio
import sys

address, port, delay = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]) / 1000


class Upstream(asyncio.DatagramProtocol):
    """One client's requests go out from a socket of their own, so answers find their way back."""

    def __init__(self, downstream, client):
        self.downstream, self.client = downstream, client

    def datagram_received(self, data, _):
        self.downstream.sendto(data, self.client)


class Downstream(asyncio.DatagramProtocol):
    def __init__(self):
        self.upstreams = {}

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, client):
        asyncio.get_running_loop().call_later(delay, lambda: asyncio.ensure_future(self.forward(data, client)))

    async def forward(self, data, client):
        if client not in self.upstreams:
            loop = asyncio.get_running_loop()
            transport, _ = await loop.create_datagram_endpoint(
                lambda: Upstream(self.transport, client), remote_addr=(address, 161))
            self.upstreams[client] = transport
        self.upstreams[client].sendto(data)


async def main():
    loop = asyncio.get_running_loop()
    await loop.create_datagram_endpoint(Downstream, local_addr=(address, port))
    await asyncio.Event().wait()

asyncio.run(main())
RELAY
            lab_start_peer "$LAB_FAR" snmp-delay-80ms python3 "$LAB_RUN_DIR/lab_udp_delay.py" "$LAB_FAR_ADDR" 1161 80 &&
            lab_start_peer "$LAB_FAR" snmp-delay-500ms python3 "$LAB_RUN_DIR/lab_udp_delay.py" "$LAB_FAR_ADDR" 1162 500 &&
            lab_wait_listen "$LAB_FAR" udp 1161 && lab_wait_listen "$LAB_FAR" udp 1162
    else
        lab_log "python3 is not installed: the lab has no SNMP agent behind a slow link"
    fi
else
    lab_log "snmpd is not installed: the lab has no SNMP agent (package snmpd)"
fi
