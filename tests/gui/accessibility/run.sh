#!/usr/bin/env bash
# The Events page over the accessibility bus (AT-SPI), as a screen reader
# reads it: the real program on a demo installation under Xvfb, in its own
# D-Bus session. usage: run.sh K4SUPPORT K4DEMO
set -euo pipefail
program=$1 demo_builder=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/k4-a11y-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$demo_builder" "$work" >/dev/null
support="$work/Program Files/DuvoroDuzo/Support"
mkdir -p "$support"
cp "$program" "$support/"
export ProgramFiles="$work/Program Files" WinDir="$work/Windows" Temp="$work/Temp"
export USERNAME=reception COMPUTERNAME=PRACTICE-PC01 OS=Windows_NT
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
# the window's remembered state stays in the scratch folder
export XDG_CONFIG_HOME="$work/config" ASAN_OPTIONS=detect_leaks=0
export K4_SUPPORT="$support/K4Support"
xvfb-run -a -s "-screen 0 1280x900x24" \
  dbus-run-session -- /usr/bin/python3 "$here/events_page.py"
