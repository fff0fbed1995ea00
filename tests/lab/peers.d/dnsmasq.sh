# A real DNS server on the gateway: dnsmasq answering only from its own files, for the lab's test
# names under lab.test and the reverse names of the far link. It forwards nothing (no upstream
# servers) and answers "no such name" for anything else under those zones. Clients keep their own
# resolver on loopback; a test that wants this one lays a resolv.conf of its own over the client's.
#
# twin.lab.test has two addresses, alias.lab.test is a CNAME of it, 203.0.113.50 has the PTR name
# named.lab.test and 203.0.113.77 has none. v6only.lab.test has only an IPv6 address (AAAA),
# 2001:db8:3::50 has the PTR name named.lab.test and 2001:db8:3::77 has none.
if command -v dnsmasq >/dev/null; then
    mkdir -p "$LAB_RUN_DIR" &&
        cat >"$LAB_RUN_DIR/dnsmasq.hosts" <<'HOSTS' &&
192.0.2.20 twin.lab.test
192.0.2.21 twin.lab.test
203.0.113.50 named.lab.test
2001:db8:3::60 v6only.lab.test
2001:db8:3::50 named.lab.test
HOSTS
        lab_start_peer "$LAB_GW" dnsmasq dnsmasq --keep-in-foreground --conf-file=/dev/null --pid-file= \
            --user=nobody --group=nogroup --log-facility=- --log-queries \
            --listen-address="$LAB_GW_ADDR" --bind-interfaces --no-resolv --no-hosts \
            --addn-hosts="$LAB_RUN_DIR/dnsmasq.hosts" --cname=alias.lab.test,twin.lab.test \
            --local=/lab.test/ --local=/113.0.203.in-addr.arpa/ \
            --local=/3.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa/ &&
        lab_wait_listen "$LAB_GW" udp 53
else
    lab_log "dnsmasq is not installed: the lab has no DNS server (package dnsmasq-base)"
fi
