# Pure-FTPd on lab-host1 port 2122, anonymous only, with passive ports 30000 to 30099. It
# conflicts with vsftpd as a package, so scripts/install-deps.sh unpacks it into
# $LAB_UNPACKED_DIR instead of installing it. Its anonymous folder is $LAB_RUN_DIR/pure-ftpd
# (ftp-files.sh).
LAB_PURE_FTPD=$LAB_UNPACKED_DIR/pure-ftpd/usr/sbin/pure-ftpd
if [ -x "$LAB_PURE_FTPD" ] && getent passwd ftp >/dev/null; then
    lab_ftp_fill_folder "$LAB_RUN_DIR/pure-ftpd" ftp &&
        lab_start_peer "$LAB_HOST1" pure-ftpd bash -c \
            "$(declare -f lab_ftp_home_over lab_log); lab_ftp_home_over \"\$1\" \"\$2\" -S $LAB_HOST1_ADDR,2122 -e -H -p 30000:30099 -4" \
            sh "$LAB_RUN_DIR/pure-ftpd" "$LAB_PURE_FTPD" &&
        lab_wait_listen "$LAB_HOST1" tcp 2122
else
    lab_log "pure-ftpd is not unpacked in $LAB_UNPACKED_DIR (scripts/install-deps.sh): the lab has no Pure-FTPd"
fi
