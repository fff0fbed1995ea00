# The files every FTP server of the lab serves besides its own (FtpLab.EveryServerInBothModes
# reads them back from the folders named here):
#
#   every-byte.bin     the byte values 0 to 255 in order
#   random.bin         1 MiB of random bytes, CR and LF among them: an ASCII transfer would change it
#   sparse-5g.bin      5 GiB (5368709120 bytes) that take no disk space: a size past 32 bits
#   pub/inner.txt      a file one folder down
#   linked-pub         a symbolic link to pub
#   linked-file.bin    a symbolic link to every-byte.bin
#   incoming/          where the server's FTP user may write
#
# lab_ftp_fill_folder FOLDER OWNER: FOLDER belongs to root and only incoming/ to OWNER, as
# servers that lock their users into a folder want it.
lab_ftp_fill_folder() { # FOLDER OWNER
    local folder=$1 owner=$2
    mkdir -p "$folder/pub" "$folder/incoming" &&
        printf '%b' "$(printf '\\0%03o' $(seq 0 255))" >"$folder/every-byte.bin" &&
        head -c 1048576 /dev/urandom >"$folder/random.bin" &&
        truncate -s 5368709120 "$folder/sparse-5g.bin" &&
        printf 'one folder down\n' >"$folder/pub/inner.txt" &&
        ln -sfn pub "$folder/linked-pub" &&
        ln -sfn every-byte.bin "$folder/linked-file.bin" &&
        chmod 755 "$folder" "$folder/pub" &&
        chmod 644 "$folder/every-byte.bin" "$folder/random.bin" "$folder/sparse-5g.bin" "$folder/pub/inner.txt" &&
        chown "$owner" "$folder/incoming" && chmod 755 "$folder/incoming"
}

# The folder the FTP user's anonymous logon is locked into is that user's home in the password
# file (/srv/ftp). Servers that take it from there (inetutils-ftpd, pure-ftpd) run in a mount
# namespace of their own in which FOLDER is laid over that home; the machine's own stays as it is.
lab_ftp_home_over() { # FOLDER CMD...
    local folder=$1 home
    shift
    home=$(getent passwd ftp | cut -d: -f6)
    [ -n "$home" ] && [ -d "$home" ] || { lab_log "the ftp user has no home folder to lay $folder over"; return 1; }
    exec unshare -m sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$folder" "$home" "$@"
}

# Where the lab finds the FTP servers scripts/install-deps.sh unpacked rather than installed.
LAB_UNPACKED_DIR=${LAB_UNPACKED_DIR:-/opt/sondel-lab}
