# A second real FTP server, on lab-host2 port 21: pyftpdlib (Debian's python3-pyftpdlib) as it
# ships, which keeps its own list of users, with one account and no anonymous logon. It connects
# for data as soon as PORT comes, and so announces transfers in active mode with 125.
#
# The account is a setting of the lab's tests, no secret of the program: user, password and home
# folder stand in $LAB_RUN_DIR/pyftpdlib.account, one "key value" a line, where the FTP tests read
# them. The home folder holds readme.txt, the files of ftp-files.sh and the folder upload/, the
# only place where the account may write; the tests read what was stored there straight from the
# file system.
if /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null; then
    LAB_PYFTPD_HOME=$LAB_RUN_DIR/pyftpdlib/home
    mkdir -p "$LAB_PYFTPD_HOME/upload" &&
        lab_ftp_fill_folder "$LAB_PYFTPD_HOME" root &&
        printf 'read me\n' >"$LAB_PYFTPD_HOME/readme.txt" &&
        cat >"$LAB_RUN_DIR/pyftpdlib.account" <<ACCOUNT &&
user labuser
password lab-pass-21
home $LAB_PYFTPD_HOME
upload upload
ACCOUNT
        cat >"$LAB_RUN_DIR/lab_ftp_accounts.py" <<'SERVER' &&
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

account_file, address = sys.argv[1], sys.argv[2]
account = dict(line.rstrip("\n").split(" ", 1) for line in open(account_file) if " " in line)

authorizer = DummyAuthorizer()
# Read everywhere in the home folder; write only in its upload folder.
authorizer.add_user(account["user"], account["password"], account["home"], perm="elr")
authorizer.override_perm(account["user"], account["home"] + "/" + account["upload"], perm="elradfmwMT",
                         recursive=True)


class LabHandler(FTPHandler):
    banner = "sondel lab pyftpdlib"


LabHandler.authorizer = authorizer
server = FTPServer((address, 21), LabHandler)
server.serve_forever()
SERVER
        lab_start_peer "$LAB_HOST2" pyftpdlib /usr/bin/python3 "$LAB_RUN_DIR/lab_ftp_accounts.py" \
            "$LAB_RUN_DIR/pyftpdlib.account" "$LAB_HOST2_ADDR" &&
        lab_wait_listen "$LAB_HOST2" tcp 21 10 &&
        # The same server on host2's IPv6 address: EPRT and EPSV data connections over IPv6.
        lab_start_peer "$LAB_HOST2" pyftpdlib6 /usr/bin/python3 "$LAB_RUN_DIR/lab_ftp_accounts.py" \
            "$LAB_RUN_DIR/pyftpdlib.account" "$LAB_HOST2_ADDR6" &&
        lab_wait_listen_on "$LAB_HOST2" "[$LAB_HOST2_ADDR6]:21" 10
else
    lab_log "pyftpdlib is not installed: the lab has no FTP server with accounts (package python3-pyftpdlib)"
fi
