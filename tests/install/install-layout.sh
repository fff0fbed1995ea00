#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that exactly the expected files land
# there: programs executable and free of run paths, the ICMP helper linking only the run-time libraries, the setup's link in bin leading into the
# distribution (and the setup started through it reading its files from there), icons of their
# sizes.
# Usage: install-layout.sh BUILD_DIR BINDIR LIBDIR LIBEXECDIR DATADIR MANDIR WITH_HELPER(0|1)
set -euo pipefail
build=$1 bindir=$2 libdir=$3 libexecdir=$4 datadir=$5 mandir=$6 with_helper=$7

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
prefix=$(readlink -f "$prefix")
cmake --install "$build" --prefix "$prefix" >/dev/null

app=io.github.sondel.sondel
dist=$libdir/sondel/distribution
programs=("$bindir/sondel" "$bindir/sondel-cli" "$bindir/scramble" "$bindir/ceappmgr" "$dist/setup")
[ "$with_helper" = 1 ] && programs+=("$libexecdir/sondel/sondel-icmp-helper")
data=(
  "$dist/CV.INI" "$dist/Resources.dat" "$dist/Sondel.ini" "$dist/Sondel.cab"
  "$dist/EULA_English.txt" "$dist/EULA_German.txt" "$dist/EULA_Neutral.txt"
  "$datadir/applications/$app.desktop" "$datadir/applications/io.github.sondel.setup.desktop"
  "$datadir/metainfo/$app.metainfo.xml"
  "$datadir/icons/hicolor/scalable/apps/$app.svg"
  "$mandir/man1/sondel.1.gz" "$mandir/man1/sondel-setup.1.gz" "$mandir/man1/scramble.1.gz"
  "$mandir/man1/ceappmgr.1.gz" "$mandir/man1/sondel-cli.1.gz"
  "$datadir/bash-completion/completions/sondel-cli"
  "$datadir/doc/sondel/copyright" "$datadir/doc/sondel/changelog.Debian.gz" "$datadir/lintian/overrides/sondel"
)
for tool in ping scan trace ports netports lookup stats mib ftp; do
  data+=("$datadir/sondel/schema/sondel-cli-$tool.schema.json")
done
icon_sizes=(16 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do data+=("$datadir/icons/hicolor/${size}x${size}/apps/$app.png"); done
[ "$with_helper" = 1 ] && data+=("$mandir/man8/sondel-icmp-helper.8.gz")
links=("$bindir/sondel-setup")

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

if ! diff <(printf '%s\n' "${programs[@]}" "${data[@]}" "${links[@]}" | sort) \
          <(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | sort); then
  fail "the installed files differ from the expected ones (<: expected only, >: installed only)"
fi

for program in "${programs[@]}"; do
  file="$prefix/$program"
  [ -f "$file" ] && [ ! -L "$file" ] && [ -x "$file" ] || { fail "$program is not an executable file"; continue; }
  if readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)'; then
    fail "$program keeps a run path"
  fi
done
# The helper, which may hold CAP_NET_RAW, carries its own few files and the C and C++ run-time
# libraries: no library of the windows, the resolver or the neighbour table.
if [ "$with_helper" = 1 ]; then
  for library in $(readelf -d "$prefix/$libexecdir/sondel/sondel-icmp-helper" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case $library in
      libc.so.* | libstdc++.so.* | libgcc_s.so.* | libm.so.*) ;;
      *) fail "the ICMP helper links $library" ;;
    esac
  done
fi
for file in "${data[@]}"; do
  [ -f "$prefix/$file" ] && [ ! -x "$prefix/$file" ] || fail "$file is not a plain data file"
done

# The link is relative, so that it holds wherever the prefix is, and leads to the setup.
target=$(readlink "$prefix/$bindir/sondel-setup" || true)
[[ -n $target && $target != /* ]] || fail "sondel-setup is not a relative link (it is '$target')"
[ "$(readlink -f "$prefix/$bindir/sondel-setup")" = "$prefix/$dist/setup" ] ||
  fail "sondel-setup does not lead to $dist/setup"

# A PNG's size is in its header: width and height as 32-bit big-endian numbers from byte 16.
for size in "${icon_sizes[@]}"; do
  png="$prefix/$datadir/icons/hicolor/${size}x${size}/apps/$app.png"
  [ -f "$png" ] || continue
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "$width x $height" = "$size x $size" ] || fail "the ${size}x${size} icon is $width x $height"
done

# Started through its link, the setup reads CV.INI from the installed distribution. It then shows
# its wizard and waits for the user, so it is ended once the read is seen.
trace="$prefix/setup.trace"
cv_read="openat\(.*\"$prefix/$dist/CV.INI\", O_RDONLY[^)]*\) = [0-9]"
home="$prefix/home"
mkdir -p "$home"
HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
  strace -f -qq -e trace=openat -o "$trace" "$prefix/$bindir/sondel-setup" >/dev/null 2>&1 &
tracer=$!
seen=0
for _ in $(seq 1200); do
  if grep -Eq "$cv_read" "$trace" 2>/dev/null; then seen=1; break; fi
  kill -0 "$tracer" 2>/dev/null || break
  sleep 0.1
done
for child in $(pgrep -P "$tracer"); do kill -KILL "$child" 2>/dev/null || true; done
wait "$tracer" 2>/dev/null || true
rm -f "$trace"
[ "$seen" = 1 ] || fail "the setup started through sondel-setup did not read $dist/CV.INI"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed as expected: ${#programs[@]} programs, ${#data[@]} data files, ${#links[@]} link"
