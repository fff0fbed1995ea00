#!/usr/bin/env bash
# Builds the Debian package with cpack from a build folder, checks it with lintian (any error or
# warning fails, but for those the package's own overrides explain), and installs it with dpkg in
# a private mount namespace whose /usr, /etc and /var are overlays with their changes on a tmpfs,
# so that this machine itself never changes. There: without setcap the postinst says so and the
# installation succeeds; with it the ICMP helper, and only it, holds cap_net_raw; the setup,
# started through its installed link's folder, finds the installed ceappmgr through the installed
# system-wide registry stand-in and walks to Finish, and ceappmgr puts the stripped device program
# into a device folder; an unprivileged user pings a lab host through the installed helper (when
# the check program is given, inside the lab that lab.sh brought up); the purge leaves no file of
# the package behind.
#
# Usage: package-test.sh BUILD_DIR HELPER_PATH|- SETUP_ROAD [PING_THROUGH_HELPER]
#   HELPER_PATH: where the package installs the ICMP helper, or - when the build has none.
#   SETUP_ROAD: the program that walks the setup over a setup folder (tests/package/SetupRoad.cpp).
#   Needs root; without it the test is skipped (exit 77).
set -euo pipefail
readonly namespace_stage=--inside-namespace

say() { printf 'package: %s\n' "$*"; }
fail() { printf 'package: FAIL: %s\n' "$*" >&2; exit 1; }

# --- inside the private mount namespace -------------------------------------------------------
if [ "${1:-}" = "$namespace_stage" ]; then
  work=$2 deb=$3 helper=$4 setup_road=$5 ping_program=${6:-}

  for dir in /usr /etc /var; do
    layer="$work/overlay${dir//\//-}"
    mkdir -p "$layer/upper" "$layer/work"
    mount -t overlay overlay -o "lowerdir=$dir,upperdir=$layer/upper,workdir=$layer/work" "$dir"
  done

  if [ "$helper" != - ]; then
    # Without setcap the postinst says so on stderr and the installation still succeeds. The tool
    # is taken away inside this namespace only, and put back for the installation that follows.
    setcap_program=$(command -v setcap)
    cp -p "$setcap_program" "$work/setcap.saved"
    rm "$setcap_program"
    say "dpkg -i $(basename "$deb") without setcap"
    dpkg -i "$deb" >"$work/dpkg-nosetcap.log" 2>&1 ||
      { cat "$work/dpkg-nosetcap.log"; fail "dpkg -i failed where setcap is missing"; }
    grep -q '^sondel: setcap is missing' "$work/dpkg-nosetcap.log" ||
      { cat "$work/dpkg-nosetcap.log"; fail "the postinst said nothing about the missing setcap"; }
    [ -z "$(getcap "$helper")" ] || fail "the helper holds a capability without setcap: $(getcap "$helper")"
    cp -p "$work/setcap.saved" "$setcap_program"
  fi

  say "dpkg -i $(basename "$deb")"
  dpkg -i "$deb" >"$work/dpkg-install.log" 2>&1 || { cat "$work/dpkg-install.log"; fail "dpkg -i failed"; }
  if grep -q '^sondel: ' "$work/dpkg-install.log"; then
    cat "$work/dpkg-install.log"
    fail "the postinst could not grant the capability"
  fi
  dpkg-query -L sondel >"$work/package-paths"

  # The helper holds cap_net_raw, nothing else of the package holds any capability.
  if [ "$helper" != - ]; then
    [ -x "$helper" ] || fail "$helper is not installed"
    caps=$(getcap "$helper")
    [[ $caps == *" cap_net_raw=ep" ]] || fail "the helper's capabilities are '$caps', not cap_net_raw=ep"
    say "getcap: $caps"
  fi
  [ -z "$(getcap /usr/bin/sondel)" ] || fail "/usr/bin/sondel holds a capability: $(getcap /usr/bin/sondel)"
  while read -r path; do
    [ "$path" = "$helper" ] || [ ! -f "$path" ] || [ -z "$(getcap "$path")" ] ||
      fail "$path holds a capability: $(getcap "$path")"
  done <"$work/package-paths"
  say "no file but the helper holds a capability"

  # ---- The setup as a user starts it from the menu: its folder is where the installed link
  # leads. The user has no registry stand-in of their own, so the system-wide one the package
  # installed names the manager; ceappmgr accepts without a user and fills a device folder.
  [ -f /etc/xdg/sondel/registry.reg ] || fail "the system-wide registry stand-in is not installed"
  setup_folder=$(dirname "$(readlink -f /usr/bin/sondel-setup)")
  device="$work/road/device"
  mkdir -p "$work/road/config"
  say "setup_road $setup_folder (welcome, agreement, Finish, ceappmgr)"
  env -u SONDEL_REGISTRY_FILE -u XDG_CONFIG_DIRS XDG_CONFIG_HOME="$work/road/config" \
    QT_QPA_PLATFORM=offscreen CEAPPMGR_AUTO=1 CEAPPMGR_DEVICE_DIR="$device" \
    "$setup_road" "$setup_folder" >"$work/setup-road.log" 2>&1 ||
    { cat "$work/setup-road.log"; fail "the installed setup did not walk to its end"; }
  grep -qx 'setup_road: handed over to /usr/bin/ceappmgr' "$work/setup-road.log" ||
    { cat "$work/setup-road.log"; fail "the setup did not hand over to /usr/bin/ceappmgr"; }
  [ -f "$device/sondel" ] || fail "ceappmgr put no sondel into the device folder"
  readelf -S "$device/sondel" >"$work/device-sections" || fail "the installed device program is no ELF file"
  if grep -qE '\.(symtab|debug_info)\b' "$work/device-sections"; then
    fail "the device program from the cabinet is not stripped"
  fi
  say "ceappmgr installed a stripped sondel of $(stat -c %s "$device/sondel") bytes into the device folder"

  if [ -n "$ping_program" ]; then
    # ---- The ICMP helper at work: an unprivileged user, with ping sockets switched off for
    # everyone in the lab's client namespace, pings a lab host through the installed helper.
    client_ns=sdl-client
    ip netns exec "$client_ns" sysctl -q -w net.ipv4.ping_group_range="1 0"
    copy="$work/bin/ping_through_helper"
    install -D -m 0755 "$ping_program" "$copy"
    say "ping_through_helper $helper $SONDEL_LAB_FAR_ADDR as uid 65534"
    ip netns exec "$client_ns" setpriv --reuid=65534 --regid=65534 --clear-groups \
      "$copy" "$helper" "$SONDEL_LAB_FAR_ADDR" || fail "no ping through the installed helper"
  fi

  say "dpkg --purge sondel"
  dpkg --purge sondel >"$work/dpkg-purge.log" 2>&1 || { cat "$work/dpkg-purge.log"; fail "dpkg --purge failed"; }
  state=$(dpkg-query -W -f='${db:Status-Status}' sondel 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = not-installed ] || fail "after the purge dpkg still knows sondel as '$state'"
  left=0
  while read -r path; do
    if [ -e "$path" ] || [ -L "$path" ]; then
      grep -qxF -- "$path" "$work/present-before" || { echo "left behind: $path" >&2; left=1; }
    fi
  done <"$work/package-contents"
  if compgen -G "/var/lib/dpkg/info/sondel.*" >/dev/null; then
    echo "left behind: /var/lib/dpkg/info/sondel.*" >&2
    left=1
  fi
  [ "$left" = 0 ] || fail "the purge left files of the package behind"
  say "purged without a trace"
  exit 0
fi

# --- on the machine --------------------------------------------------------------------------
build=$1 helper=$2 setup_road=$3 ping_program=${4:-}
if [ "$(id -u)" -ne 0 ]; then
  echo "package test skipped: dpkg in a private mount namespace needs root"
  exit 77
fi
for tool in cpack dpkg-deb dpkg-shlibdeps lintian readelf unshare getcap setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
if [ -n "$ping_program" ] && [ -z "${SONDEL_LAB:-}" ]; then
  fail "the ping through the helper needs the lab: run this under tests/lab/lab.sh run"
fi
if dpkg-query -W -f='${db:Status-Status}' sondel 2>/dev/null | grep -qx installed; then
  fail "sondel is installed on this machine; the test needs a machine without it"
fi

started=$(date +%s)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The unprivileged user runs the check program from here.
chmod 0755 "$work"

say "cpack -G DEB"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/cpack/sondel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single sondel package"
deb=${debs[0]}

# The control fields: dependencies found by dpkg-shlibdeps, the capability tool recommended.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sondel ] || fail "package name '$(field Package)'"
[ "$(field Section)" = net ] || fail "section '$(field Section)'"
[[ $(field Depends) == *libqt6widgets6* && $(field Depends) == *libc6* ]] ||
  fail "Depends '$(field Depends)' does not come from the shared-library check"
[[ $(field Recommends) == *libcap2-bin* ]] || fail "Recommends '$(field Recommends)' lacks libcap2-bin"
say "$(basename "$deb"): Version $(field Version), Depends $(field Depends), $(stat -c %s "$deb") bytes"

# lintian: no error and no warning, but for those the package's own overrides name, each under a
# comment that gives the reason. (Its informational tags do not count.)
overrides="$work/overrides"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/sondel >"$overrides" 2>/dev/null || true
awk '/^[[:space:]]*#/ { reason = 1; next }
     /^[[:space:]]*$/ { reason = 0; next }
     !reason { print "an override without a reason above it: " $0; bad = 1 }
     END { exit bad }' "$overrides" >&2 || fail "every lintian override needs its reason in a comment above it"
say "lintian $(basename "$deb")"
lintian_status=0
lintian --allow-root --no-cfg --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
grep -vE '^[[:space:]]*(#|$)' "$overrides" | sed 's/^/package: lintian finding overridden: /' || true
if [ "$lintian_status" != 0 ] || grep -qE '^[EW]: ' "$work/lintian.log"; then
  fail "lintian found errors or warnings that the package's overrides do not explain (status $lintian_status)"
fi

# Which of the package's paths (directories such as /usr/bin among them) the machine has already.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/*$' >"$work/package-contents"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$work/package-contents" >"$work/present-before"

unshare --mount --propagation private -- "$BASH" "$0" "$namespace_stage" "$work" "$deb" "$helper" "$setup_road" \
  "$ping_program"

# The machine itself is as it was.
if dpkg-query -W -f='${db:Status-Status}' sondel 2>/dev/null | grep -qx installed; then
  fail "sondel got installed on the machine itself"
fi
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    grep -qxF -- "$path" "$work/present-before" || fail "$path appeared on the machine itself"
  fi
done <"$work/package-contents"
say "done in $(($(date +%s) - started)) s; the machine itself is unchanged"
