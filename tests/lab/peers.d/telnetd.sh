# A real Telnet server on the far host: GNU inetutils telnetd running a shell, one per connection,
# under socat. socat's hex dump of both directions (-x) goes to the peer's log, so a test can read
# what the client really answered. It listens on both families, IPv4 connects arriving IPv4-mapped.
lab_start_peer "$LAB_FAR" telnetd socat -x TCP6-LISTEN:23,ipv6only=0,reuseaddr,fork EXEC:"/usr/sbin/telnetd -E /bin/sh"
lab_wait_listen "$LAB_FAR" tcp 23
