# GNU inetutils' ftpd on lab-host1 port 2121, anonymous only: a server that ends the lines of its
# listings with LF alone. It conflicts with vsftpd as a package, so scripts/install-deps.sh
# unpacks it into $LAB_UNPACKED_DIR instead of installing it; socat hands it each connection as
# inetd would. Its anonymous folder is $LAB_RUN_DIR/inetutils-ftpd (ftp-files.sh), active and
# passive mode both allowed.
LAB_INETUTILS_FTPD=$LAB_UNPACKED_DIR/inetutils-ftpd/usr/sbin/ftpd
if [ -x "$LAB_INETUTILS_FTPD" ] && getent passwd ftp >/dev/null; then
    lab_ftp_fill_folder "$LAB_RUN_DIR/inetutils-ftpd" ftp &&
        lab_start_peer "$LAB_HOST1" inetutils-ftpd bash -c \
            "$(declare -f lab_ftp_home_over lab_log); lab_ftp_home_over \"\$1\" socat TCP-LISTEN:2121,bind=$LAB_HOST1_ADDR,reuseaddr,fork EXEC:\"\$2 -A\",nofork" \
            sh "$LAB_RUN_DIR/inetutils-ftpd" "$LAB_INETUTILS_FTPD" &&
        lab_wait_listen "$LAB_HOST1" tcp 2121
else
    lab_log "inetutils-ftpd is not unpacked in $LAB_UNPACKED_DIR (scripts/install-deps.sh): the lab has no server with LF-only listings"
fi
