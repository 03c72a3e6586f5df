#!/usr/bin/env bash
# run-demo's choices: a DISPLAY that cannot be opened is no display, and the
# demo folder is laid out afresh each run.
set -euo pipefail
. "$1/scripts/lib/demo.sh"
fail() { echo "FAILED: $*" >&2; exit 1; }

command -v xdpyinfo >/dev/null || fail "xdpyinfo is missing (x11-utils, scripts/setup)"
(unset WAYLAND_DISPLAY; DISPLAY=:97 display_usable) && fail "an X display that does not open counted as usable"
(unset WAYLAND_DISPLAY DISPLAY; display_usable) && fail "no display counted as usable"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/demo/old"
touch "$scratch/demo/old/stale.log"
fresh_demo_folder "$scratch/demo"
[ -d "$scratch/demo" ] || fail "the demo folder was not created"
[ -z "$(ls -A "$scratch/demo")" ] || fail "the demo folder kept an earlier run's files"
echo "run-demo helpers: OK"
