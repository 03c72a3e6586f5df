#!/usr/bin/env bash
# The dashboard's MSI as practice IT deploys it, under wine, in a prefix of its own:
#   msi_test.sh BUILD_DIR SOURCE_DIR
# - msiexec /i ... /qn installs the dashboard, k4check.exe, the checks file, a
#   Start menu entry and an uninstall entry; both programs run from there;
# - a later version upgrades it and keeps the checks file the practice edited;
# - msiexec /x ... /qn removes everything it made: the edited checks file stays,
#   an unchanged one goes with the rest.
set -euo pipefail
build=$1
source=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
msi=$build/K4Support-$version-x64.msi
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

wineboot -i >/dev/null 2>&1
folder="$WINEPREFIX/drive_c/Program Files/K4Support"
# Wine puts an all-users shortcut among the user's own: either place will do.
start_menu_entry() {
  find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/Orvane Support Dashboard.lnk' | grep -q .
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
installed_version() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' |
    awk '/DisplayName.*Orvane Support Dashboard/ {found = 1} found && /DisplayVersion/ {print $3; exit}'
}
msiexec() { # ACTION MSI
  wine msiexec "$1" "$(windows_path "$2")" /qn || fail "msiexec $1 $(basename "$2") exited with $?"
}

# --- install --------------------------------------------------------------------
msiexec /i "$msi"
for file in K4Support.exe k4check.exe K4Support.INI K4Support.INI.default; do
  [ -f "$folder/$file" ] || fail "$file is not installed"
done
cmp -s "$folder/K4Support.INI" "$source/demo/K4Support.INI" || fail "the installed checks file is not the sample"
start_menu_entry || fail "no Start menu entry"
[ "$(installed_version)" = "$version" ] || fail "the uninstall entry names version '$(installed_version)', not $version"

# k4check.exe from where it was installed reads the checks file beside it: a
# verdict (0 to 3) and a status line, not a crash or a missing file.
set +e
status=$(wine "C:\\Program Files\\K4Support\\k4check.exe" 2>&1 | tr -d '\r' | head -n1)
code=${PIPESTATUS[0]}
set -e
{ [ "$code" -le 3 ] && [[ $status == K4* ]]; } || fail "the installed k4check.exe said '$status' (exit $code)"
# The window starts and stays up (no screen: offscreen) until it is ended.
set +e
timeout 15 wine "C:\\Program Files\\K4Support\\K4Support.exe" -platform offscreen >"$work/window.log" 2>&1
code=$?
set -e
[ "$code" = 124 ] || fail "the installed K4Support.exe ended by itself (exit $code): $(cat "$work/window.log")"
wineserver -k 2>/dev/null || true

# --- upgrade, the checks file edited --------------------------------------------
printf '\r\n; changed by the practice\r\n' >>"$folder/K4Support.INI"
cp "$folder/K4Support.INI" "$work/edited.INI"
# Windows Installer compares the first three fields of a version only.
IFS=. read -r major minor patch <<<"$version"
later_version=$major.$minor.$((patch + 1))
later=$work/K4Support-$later_version-x64.msi
sed "s/Version=\"$version\"/Version=\"$later_version\"/" "$build/packaging/K4Support.wxs" >"$work/later.wxs"
(cd "$build" && wixl --arch x64 --output "$later" "$work/later.wxs")
cmake -DMSI="$later" -P "$source/packaging/windows/FinishMsi.cmake"
msiexec /i "$later"
[ "$(installed_version)" = "$later_version" ] || fail "after the upgrade the uninstall entry names version '$(installed_version)'"
cmp -s "$folder/K4Support.INI" "$work/edited.INI" || fail "the upgrade did not keep the edited checks file"
[ "$(wine reg query "$uninstall_key" /s 2>/dev/null | grep -c 'Orvane Support Dashboard')" = 1 ] ||
  fail "the upgrade left two uninstall entries"

# --- uninstall: the edited checks file stays, nothing else ----------------------
# The programs' own logs beside them, as an error leaves them, go too.
printf 'entry\r\n' >"$folder/K4Support.log"
printf 'entry\r\n' >"$folder/k4check.log.old"
msiexec /x "$later"
remaining=$(cd "$folder" 2>/dev/null && ls -A)
[ "$remaining" = K4Support.INI ] || fail "after removal the folder holds '$remaining', not the edited checks file alone"
start_menu_entry && fail "the Start menu entry is left"
[ -z "$(installed_version)" ] || fail "the uninstall entry is left"
wine reg query 'HKLM\Software\Orvane' >/dev/null 2>&1 && fail "the registry key Software\\Orvane is left"

# --- an unchanged checks file goes with the rest --------------------------------
rm -f -- "$folder/K4Support.INI"
msiexec /i "$msi"
msiexec /x "$msi"
[ ! -e "$folder" ] || fail "removal left $(ls -A "$folder" | tr '\n' ' ')in the program folder"

[ "$failures" = 0 ] && echo "msi_test: install, upgrade and removal as expected"
exit $((failures > 0))
