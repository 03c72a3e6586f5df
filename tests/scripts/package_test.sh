#!/usr/bin/env bash
# The Debian package: cpack makes it from this build, it holds the programs,
# their links, the checks file (kept on upgrade), the menu entry and the icon,
# and k4check starts from the unpacked tree. Arguments: the build folder,
# whether the window is built (ON/OFF).
set -euo pipefail
build=$1 gui=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$scratch"/out/k4support_*.deb)
[ -f "${debs[0]}" ] || fail "no k4support_*.deb in $(ls "$scratch/out")"
deb=${debs[0]}

info=$(dpkg-deb -I "$deb")
grep -q '^ Package: k4support$' <<<"$info" || fail "package name: $info"
grep -q '^ Maintainer: .*<.*@.*>' <<<"$info" || fail "no maintainer: $info"
grep -q '^ Depends: .*libc6' <<<"$info" || fail "no library dependencies: $info"
[ "$gui" = OFF ] || grep -q '^ Depends: .*libqt6widgets6' <<<"$info" || fail "Qt Widgets not a dependency: $info"
[ "$(dpkg-deb -I "$deb" conffiles)" = /etc/k4support/K4Support.INI ] || fail "the checks file is not a conffile"

contents=$(dpkg-deb -c "$deb")
expected=(./usr/lib/k4support/k4check ./usr/lib/k4support/k4send ./usr/lib/k4support/k4keygen
  "./usr/bin/k4check -> ../lib/k4support/k4check"
  "./usr/lib/k4support/K4Support.INI -> /etc/k4support/K4Support.INI" ./etc/k4support/K4Support.INI)
[ "$gui" = OFF ] || expected+=(./usr/lib/k4support/K4Support "./usr/bin/K4Support -> ../lib/k4support/K4Support"
  ./usr/share/applications/k4support.desktop ./usr/share/icons/hicolor/scalable/apps/k4support.svg)
for entry in "${expected[@]}"; do
  grep -qF -- " $entry" <<<"$contents" || fail "the package lacks $entry"
done
! grep -q k4service <<<"$contents" || fail "the service stand-in is not a product program"

dpkg-deb -x "$deb" "$scratch/root"
# Like help, the version is no verdict: k4check says it with UNKNOWN's exit status.
version=$("$scratch/root/usr/bin/k4check" -V) || [ $? -eq 3 ] || fail "k4check -V from the package"
grep -q "^k4check [0-9]" <<<"$version" || fail "k4check -V said: $version"
cmp -s "$scratch/root/etc/k4support/K4Support.INI" "$(dirname "$0")/../../demo/K4Support.INI" ||
  fail "the installed checks file is not the sample"
echo "package: OK ($(basename "$deb"))"
