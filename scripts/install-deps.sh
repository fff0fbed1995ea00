#!/usr/bin/env bash
# Installs whatever Debian packages from scripts/packages.txt are missing. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# FTP servers that conflict with vsftpd (each a "ftp-server") are not installed but unpacked into
# a folder of their own, where only the lab starts them (tests/lab/peers.d). Their libraries come
# from packages.txt.
lab_unpacked_dir=/opt/sondel-lab
unpack_for_lab() { # PACKAGE
  local package=$1 target=$lab_unpacked_dir/$1 scratch
  [ -e "$target/.unpacked" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Not unpacked: $package (run this script as root)" >&2
    return 0
  fi
  scratch=$(mktemp -d)
  (cd "$scratch" && apt-get download -qq "$package" >/dev/null 2>&1) ||
    { apt-get update -qq && (cd "$scratch" && apt-get download -qq "$package"); }
  rm -rf "$target" && mkdir -p "$target" &&
    dpkg-deb -x "$scratch"/*.deb "$target" && touch "$target/.unpacked"
  rm -rf "$scratch"
}
for package in inetutils-ftpd pure-ftpd; do
  unpack_for_lab "$package"
done

mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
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
for service in inetutils-inetd snmpd vsftpd; do
  if command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
    systemctl disable --now "$service" >/dev/null 2>&1 || true
  elif command -v service >/dev/null; then
    service "$service" stop >/dev/null 2>&1 || true
    command -v update-rc.d >/dev/null && update-rc.d "$service" disable >/dev/null 2>&1 || true
  fi
done
