#!/usr/bin/env bash
# The FTP client's download of a 200 MB file from the lab's vsftpd beside curl's in the same run,
# and the client's peak memory, inside the lab.
exec bash "$(dirname "$0")/lab-bench.sh" "ftp benchmarks" ftp_bench curl nft vsftpd
