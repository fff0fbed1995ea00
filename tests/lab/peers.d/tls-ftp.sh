# FTP over TLS (explicit, AUTH TLS) from three Debian servers, each as shipped, with certificates of
# a lab CA made here at set-up with openssl. The FTP tests trust $LAB_RUN_DIR/tls/ca.pem and no
# other CA; each server host has a certificate made out to its name and addresses.
#
#   vsftpd    on lab-far   port 2121  ssl_enable=YES, anonymous logons and data on TLS only,
#                                     require_ssl_reuse at its default (YES), active and passive
#   Pure-FTPd on lab-host1 port 2123  --tls=2: no logon without TLS
#   ProFTPD   on lab-host1 port 2124  mod_tls with TLSRequired on; data connections must take up
#                                     the control connection's session (its default); on both of
#                                     lab-host1's addresses, IPv4 and IPv6
#
# Each serves a folder of its own filled by ftp-files.sh ($LAB_RUN_DIR/ftps-NAME), with half.bin
# beside the common files: 8 MiB of random bytes, for the download the FTP tests cut half-way.
# Pure-FTPd and ProFTPD are unpacked into $LAB_UNPACKED_DIR by scripts/install-deps.sh, as they
# conflict with vsftpd as packages.

LAB_TLS_DIR=$LAB_RUN_DIR/tls

lab_tls_certificate() { # NAME SUBJECT-ALT-NAMES
    openssl req -newkey rsa:2048 -nodes -keyout "$LAB_TLS_DIR/$1.key" -out "$LAB_TLS_DIR/$1.csr" \
        -subj "/O=sondel lab/CN=$1" 2>/dev/null &&
        printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\n' "$2" >"$LAB_TLS_DIR/$1.ext" &&
        openssl x509 -req -in "$LAB_TLS_DIR/$1.csr" -CA "$LAB_TLS_DIR/ca.pem" -CAkey "$LAB_TLS_DIR/ca.key" \
            -CAcreateserial -days 7 -out "$LAB_TLS_DIR/$1.pem" -extfile "$LAB_TLS_DIR/$1.ext" 2>/dev/null &&
        cat "$LAB_TLS_DIR/$1.key" "$LAB_TLS_DIR/$1.pem" >"$LAB_TLS_DIR/$1-both.pem" &&
        chmod 600 "$LAB_TLS_DIR/$1.key" "$LAB_TLS_DIR/$1-both.pem"
}

lab_ftps_folder() { # NAME
    lab_ftp_fill_folder "$LAB_RUN_DIR/ftps-$1" ftp &&
        head -c 8388608 /dev/urandom >"$LAB_RUN_DIR/ftps-$1/half.bin" &&
        chmod 644 "$LAB_RUN_DIR/ftps-$1/half.bin"
}

if ! command -v openssl >/dev/null || ! getent passwd ftp >/dev/null; then
    lab_log "openssl or the ftp user is missing: the lab has no FTP servers with TLS"
else
    mkdir -p "$LAB_TLS_DIR" && chmod 755 "$LAB_TLS_DIR" &&
        openssl req -x509 -newkey rsa:2048 -nodes -keyout "$LAB_TLS_DIR/ca.key" -out "$LAB_TLS_DIR/ca.pem" \
            -days 7 -subj "/O=sondel lab/CN=sondel lab CA" 2>/dev/null &&
        lab_tls_certificate lab-far "DNS:lab-far,IP:$LAB_FAR_ADDR,IP:$LAB_FAR_ADDR6" &&
        lab_tls_certificate lab-host1 "DNS:lab-host1,IP:$LAB_HOST1_ADDR,IP:$LAB_HOST1_ADDR6" ||
        lab_log "the lab CA could not be made"

    if command -v vsftpd >/dev/null && lab_ftps_folder vsftpd; then
        mkdir -p "$LAB_RUN_DIR/ftp/empty" && chmod 555 "$LAB_RUN_DIR/ftp/empty"
        cat >"$LAB_RUN_DIR/vsftpd-tls.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=$LAB_FAR_ADDR
listen_port=2121
background=NO
anonymous_enable=YES
no_anon_password=YES
anon_root=$LAB_RUN_DIR/ftps-vsftpd
local_enable=NO
write_enable=YES
anon_upload_enable=YES
anon_umask=022
pasv_enable=YES
pasv_min_port=30100
pasv_max_port=30199
port_enable=YES
secure_chroot_dir=$LAB_RUN_DIR/ftp/empty
seccomp_sandbox=NO
xferlog_enable=YES
xferlog_std_format=NO
vsftpd_log_file=$LAB_RUN_DIR/vsftpd-tls-transfers.log
log_ftp_protocol=YES
ftpd_banner=sondel lab vsftpd with TLS
ssl_enable=YES
allow_anon_ssl=YES
force_anon_logins_ssl=YES
force_anon_data_ssl=YES
rsa_cert_file=$LAB_TLS_DIR/lab-far.pem
rsa_private_key_file=$LAB_TLS_DIR/lab-far.key
CONF
        lab_start_peer "$LAB_FAR" vsftpd-tls vsftpd "$LAB_RUN_DIR/vsftpd-tls.conf" &&
            lab_wait_listen_on "$LAB_FAR" "$LAB_FAR_ADDR:2121"
    else
        lab_log "vsftpd is not installed: the lab has no vsftpd with TLS"
    fi

    LAB_PURE_FTPD=$LAB_UNPACKED_DIR/pure-ftpd/usr/sbin/pure-ftpd
    if [ -x "$LAB_PURE_FTPD" ] && lab_ftps_folder pure-ftpd; then
        lab_start_peer "$LAB_HOST1" pure-ftpd-tls bash -c \
            "$(declare -f lab_ftp_home_over lab_log); lab_ftp_home_over \"\$1\" \"\$2\" -S $LAB_HOST1_ADDR,2123 -e -H -p 30100:30199 -4 --tls=2 --certfile=$LAB_TLS_DIR/lab-host1-both.pem" \
            sh "$LAB_RUN_DIR/ftps-pure-ftpd" "$LAB_PURE_FTPD" &&
            lab_wait_listen_on "$LAB_HOST1" "$LAB_HOST1_ADDR:2123"
    else
        lab_log "pure-ftpd is not unpacked in $LAB_UNPACKED_DIR: the lab has no Pure-FTPd with TLS"
    fi

    LAB_PROFTPD=$LAB_UNPACKED_DIR/proftpd/usr/sbin/proftpd
    if [ -x "$LAB_PROFTPD" ] && lab_ftps_folder proftpd; then
        cat >"$LAB_RUN_DIR/proftpd.conf" <<CONF
ServerType standalone
ServerName "sondel lab ProFTPD"
Port 2124
DefaultAddress $LAB_HOST1_ADDR $LAB_HOST1_ADDR6
SocketBindTight on
UseIPv6 on
User nobody
Group nogroup
ScoreboardFile $LAB_RUN_DIR/proftpd.scoreboard
PidFile $LAB_RUN_DIR/proftpd.pidfile
WtmpLog off
UseReverseDNS off
RequireValidShell off
PassivePorts 30200 30299
ModulePath $LAB_UNPACKED_DIR/proftpd/usr/lib/proftpd
LoadModule mod_tls.c
TransferLog none
<IfModule mod_tls.c>
  TLSEngine on
  TLSRequired on
  TLSProtocol TLSv1.2 TLSv1.3
  TLSRSACertificateFile $LAB_TLS_DIR/lab-host1.pem
  TLSRSACertificateKeyFile $LAB_TLS_DIR/lab-host1.key
  TLSLog $LAB_RUN_DIR/proftpd-tls.log
</IfModule>
<Anonymous $LAB_RUN_DIR/ftps-proftpd>
  User ftp
  Group nogroup
  UserAlias anonymous ftp
  RequireValidShell off
</Anonymous>
CONF
        lab_start_peer "$LAB_HOST1" proftpd "$LAB_PROFTPD" -n -c "$LAB_RUN_DIR/proftpd.conf" &&
            lab_wait_listen_on "$LAB_HOST1" "$LAB_HOST1_ADDR:2124" &&
            lab_wait_listen_on "$LAB_HOST1" "[$LAB_HOST1_ADDR6]:2124"
    else
        lab_log "proftpd is not unpacked in $LAB_UNPACKED_DIR: the lab has no ProFTPD"
    fi
fi
