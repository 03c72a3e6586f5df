#!/usr/bin/env bash
# The Windows programs under wine against the Linux ones on the same files:
#   cross_system_test.sh NATIVE_BIN WINDOWS_BIN
# - k4check.exe on the demo installation (paths handed over as Z:\...) gives
#   the same status line, counts and rows as the Linux k4check;
# - keys made by k4keygen.exe are read by the Linux k4service, and k4send.exe
#   uploads a file to it on loopback, byte for byte.
# WINEPREFIX and the wine server come from ctest (WineSession.cmake). The test
# changes the prefix's Program Files folder while it runs: ctest runs it alone.
set -euo pipefail
native=$1
windows=$2
current_version='HKLM\Software\Microsoft\Windows\CurrentVersion'
program_files_dir=$(wine reg query "$current_version" /v ProgramFilesDir | tr -d '\r' |
  sed -n 's/^ *ProgramFilesDir *REG_SZ *//p')
[ -n "$program_files_dir" ] || { echo "FAIL: the wine prefix names no Program Files folder" >&2; exit 1; }
set_program_files_dir() { wine reg add "$current_version" /v ProgramFilesDir /d "$1" /f >/dev/null; }
work=$(mktemp -d)
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  set_program_files_dir "$program_files_dir"
  rm -rf -- "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A Unix path as wine's Z: drive names it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Runs a Windows program with these Windows environment variables: wine sets
# WinDir, Temp and the user's name from its own registry, so they are set
# inside the Windows side, by a batch file. ProgramFiles wine sets afresh in
# every process it starts, from the registry's ProgramFilesDir (as Windows does
# at logon): that value is changed for the program instead.
run_windows() { # VAR=VALUE... -- PROGRAM ARGS...
  local batch=$work/run.bat
  printf '@echo off\r\n' >"$batch"
  set_program_files_dir "$program_files_dir"
  while [ "$1" != "--" ]; do
    case $1 in
      ProgramFiles=*) set_program_files_dir "${1#ProgramFiles=}" ;;
      *) printf 'set "%s"\r\n' "$1" >>"$batch" ;;
    esac
    shift
  done
  shift
  local command="" arg
  for arg in "$@"; do command+=" \"$arg\""; done
  printf '%s\r\nexit /b %%ERRORLEVEL%%\r\n' "${command# }" >>"$batch"
  wine cmd /c "$(windows_path "$batch")"
}

# --- k4check.exe and k4check on one demo installation ---------------------
# The client writes its dates in the user's formats, so an installation is read
# with the formats it was laid out with: the same on both systems here.
formats=(ShortDateFormat=dd/mm/yyyy LongTimeFormat=hh:nn:ss)
demo=$work/demo
env "${formats[@]}" "$native/k4demo" "$demo" >/dev/null
support="$demo/Program Files/DuvoroDuzo/Support"
cp "$native/k4check" "$windows/k4check.exe" "$support/"
linux_status=0
env "${formats[@]}" ProgramFiles="$demo/Program Files" WinDir="$demo/Windows" Temp="$demo/Temp" \
  USERNAME=reception COMPUTERNAME=PRACTICE-PC01 OS=Windows_NT \
  "$support/k4check" >"$work/linux.out" || linux_status=$?
windows_status=0
run_windows "${formats[@]}" "ProgramFiles=$(windows_path "$demo/Program Files")" \
  "WinDir=$(windows_path "$demo/Windows")" "Temp=$(windows_path "$demo/Temp")" USERNAME=reception \
  COMPUTERNAME=PRACTICE-PC01 OS=Windows_NT \
  -- "$(windows_path "$support/k4check.exe")" >"$work/windows.raw" || windows_status=$?
# Rows name files the Windows way there: Z:\demo\a\b is /demo/a/b here. The
# time a check took is its own on each run.
tr -d '\r' <"$work/windows.raw" | sed -e "s|Z:\\\\|/|g" -e 's|\\|/|g' >"$work/windows.out"
sed -i "s/'time'=[0-9.]*s/'time'=-/" "$work/linux.out" "$work/windows.out"
[ "$linux_status" = "$windows_status" ] || fail "k4check exit $linux_status, k4check.exe exit $windows_status"
head -n1 "$work/linux.out" | grep -q '^K4 ' || fail "k4check gave no status line"
if ! diff -u "$work/linux.out" "$work/windows.out" >&2; then
  fail "k4check.exe and k4check disagree on the demo installation"
fi

# --- k4keygen.exe keys, k4send.exe to the Linux k4service ------------------
client="$work/pf/DuvoroDuzo/K4/Client"
mkdir -p "$client/Queue" "$client/Keys" "$work/service-keys" "$work/store"
run_windows -- "$(windows_path "$windows/k4keygen.exe")" lab "$(windows_path "$work/service-keys")" >/dev/null ||
  fail "k4keygen.exe failed"
mv "$work/service-keys/lab.pub" "$client/Keys/" || fail "k4keygen.exe made no public key"
(umask 077 && echo '{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F0}' >"$client/service.token")
cp -p "$client/service.token" "$work/service.token"
"$native/k4service" --listen 127.0.0.1:0 --store "$work/store" --keys "$work/service-keys" \
  --token-file "$work/service.token" >"$work/listening" 2>"$work/service.log" &
service_pid=$!
url=""
for _ in $(seq 100); do
  url=$(sed -n 's/^listening on //p' "$work/listening")
  [ -n "$url" ] && break
  sleep 0.1
done
if [ -z "$url" ]; then
  fail "k4service did not start: $(cat "$work/service.log")"
else
  head -c 300000 /dev/urandom >"$work/report.pdf"
  run_windows "ProgramFiles=$(windows_path "$work/pf")" -- "$(windows_path "$windows/k4send.exe")" \
    --practice P123 --key lab --url "$url" --name Report.pdf --wait-seconds 60 \
    "$(windows_path "$work/report.pdf")" >"$work/send.out" 2>&1 || fail "k4send.exe failed: $(cat "$work/send.out")"
  cmp "$work/report.pdf" "$work/store/received/P123/Report.pdf" ||
    fail "the file the Linux k4service received is not the one k4send.exe sent"
fi

[ "$failures" -eq 0 ] && echo "k4check.exe agrees with k4check; k4send.exe and k4keygen.exe work with k4service"
exit "$failures"
