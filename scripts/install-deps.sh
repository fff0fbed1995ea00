#!/usr/bin/env bash
# Installs whatever Debian packages are missing: those that building and running need
# (scripts/packages.txt), and with --tests also those that the tests, the lab and the benchmarks
# add (scripts/packages-test.txt), with the FTP servers the lab unpacks. Needs root.
# Usage: install-deps.sh [--tests]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

lists=("$here/packages.txt")
with_tests=0
case "${1:-}" in
  "") ;;
  --tests) with_tests=1 lists+=("$here/packages-test.txt") ;;
  *) echo "Usage: $0 [--tests]" >&2; exit 2 ;;
esac

# FTP servers that conflict with vsftpd (each a "ftp-server") are not installed but unpacked into
# a folder of their own, where only the lab starts them (tests/lab/peers.d). Their libraries come
# from packages-test.txt.
lab_unpacked_dir=/opt/sondel-lab
unpack_for_lab() { # FOLDER PACKAGE... (the packages unpacked together into one folder)
  local folder=$1 target=$lab_unpacked_dir/$1 scratch deb
  shift
  [ -e "$target/.unpacked" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Not unpacked: $* (run this script as root)" >&2
    return 0
  fi
  scratch=$(mktemp -d)
  (cd "$scratch" && apt-get download -qq "$@" >/dev/null 2>&1) ||
    { apt-get update -qq && (cd "$scratch" && apt-get download -qq "$@"); }
  rm -rf "$target" && mkdir -p "$target" || return 1
  for deb in "$scratch"/*.deb; do
    dpkg-deb -x "$deb" "$target" || return 1
  done
  touch "$target/.unpacked"
  rm -rf "$scratch"
}
if [ "$with_tests" = 1 ]; then
  unpack_for_lab inetutils-ftpd inetutils-ftpd
  unpack_for_lab pure-ftpd pure-ftpd
  # ProFTPD with its TLS module (mod_tls is in proftpd-mod-crypto).
  unpack_for_lab proftpd proftpd-core proftpd-mod-crypto
fi

mapfile -t wanted < <(cat "${lists[@]}" | grep -v -E '^\s*(#|$)')
missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run this script as root to install them." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

# The lab's peers (telnetd, snmpd, vsftpd) run only inside the lab's namespaces. Their packages
# would also start them as services of this machine, a shell login on port 23 and an FTP server on
# port 21 among them: keep them off.
[ "$with_tests" = 1 ] || exit 0
for service in inetutils-inetd snmpd vsftpd; do
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    systemctl disable --now "$service" >/dev/null 2>&1 || true
  elif command -v service >/dev/null; then
    service "$service" stop >/dev/null 2>&1 || true
    command -v update-rc.d >/dev/null && update-rc.d "$service" disable >/dev/null 2>&1 || true
  fi
done
