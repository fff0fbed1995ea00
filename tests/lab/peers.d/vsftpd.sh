# A real FTP server on the far host: Debian's vsftpd, anonymous only and passive mode only (PORT
# is refused; passive ports 30000 to 30099), from a configuration of its own in the lab's run
# folder (never /etc/vsftpd.conf) and serving a folder made here, which the FTP tests and the
# benchmark read: the files of ftp-files.sh and
#
#   empty.txt             no bytes at all
#   large.bin             4 MiB of random bytes
#   lines.txt             text with LF line ends; ASCII downloads arrive with CR LF
#   name with blanks.txt  a name with blanks in it
#
# Anonymous users may write only into incoming/; the benchmark puts its large file in beside
# these as root.
#
# A second vsftpd, the same program with the same settings and folder, listens on the far host's
# IPv6 address: a vsftpd that is given an address listens on one family only. Each instance has a
# configuration and a transfer log of its own ($LAB_RUN_DIR/vsftpd.conf and vsftpd-transfers.log,
# vsftpd6.conf and vsftpd6-transfers.log); the IPv6 one also logs every command and reply, so the
# FTP tests can see which commands set up its data connections.

# Writes $LAB_RUN_DIR/NAME.conf: the LISTEN-SETTINGs, then what both instances share; the
# transfers go to $LAB_RUN_DIR/NAME-transfers.log.
lab_vsftpd_conf() { # NAME LISTEN-SETTING...
    local name=$1
    shift
    printf '%s\n' "$@" >"$LAB_RUN_DIR/$name.conf" &&
        cat >>"$LAB_RUN_DIR/$name.conf" <<CONF
listen_port=21
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$LAB_FTP_ROOT
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=NO
anon_other_write_enable=NO
anon_umask=022
pasv_enable=YES
pasv_min_port=30000
pasv_max_port=30099
port_enable=NO
ascii_download_enable=YES
ascii_upload_enable=YES
dirmessage_enable=NO
use_localtime=NO
secure_chroot_dir=$LAB_RUN_DIR/ftp/empty
seccomp_sandbox=NO
xferlog_enable=YES
xferlog_std_format=NO
vsftpd_log_file=$LAB_RUN_DIR/$name-transfers.log
ftpd_banner=sondel lab vsftpd
CONF
}

if command -v vsftpd >/dev/null; then
    LAB_FTP_ROOT=$LAB_RUN_DIR/ftp/anon
    # vsftpd wants an empty folder of root's for the processes it locks away from the files.
    mkdir -p "$LAB_FTP_ROOT/pub" "$LAB_RUN_DIR/ftp/empty" &&
        chmod 755 "$LAB_RUN_DIR/ftp" "$LAB_FTP_ROOT" "$LAB_FTP_ROOT/pub" &&
        chmod 555 "$LAB_RUN_DIR/ftp/empty" &&
        lab_ftp_fill_folder "$LAB_FTP_ROOT" ftp &&
        : >"$LAB_FTP_ROOT/empty.txt" &&
        head -c 4194304 /dev/urandom >"$LAB_FTP_ROOT/large.bin" &&
        printf 'first line\nsecond line\n\nlast line\n' >"$LAB_FTP_ROOT/lines.txt" &&
        printf 'blanks in the name\n' >"$LAB_FTP_ROOT/name with blanks.txt" &&
        chmod 644 "$LAB_FTP_ROOT"/*.txt "$LAB_FTP_ROOT/large.bin" &&
        lab_vsftpd_conf vsftpd listen=YES listen_ipv6=NO "listen_address=$LAB_FAR_ADDR" &&
        lab_vsftpd_conf vsftpd6 listen=NO listen_ipv6=YES "listen_address6=$LAB_FAR_ADDR6" log_ftp_protocol=YES &&
        lab_start_peer "$LAB_FAR" vsftpd vsftpd "$LAB_RUN_DIR/vsftpd.conf" &&
        lab_wait_listen_on "$LAB_FAR" "$LAB_FAR_ADDR:21" &&
        lab_start_peer "$LAB_FAR" vsftpd6 vsftpd "$LAB_RUN_DIR/vsftpd6.conf" &&
        lab_wait_listen_on "$LAB_FAR" "[$LAB_FAR_ADDR6]:21"
else
    lab_log "vsftpd is not installed: the lab has no anonymous FTP server (package vsftpd)"
fi
