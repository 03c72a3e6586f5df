#!/usr/bin/env bash
# run-demo's choices: a DISPLAY that cannot be opened is no display, the demo
# folder is laid out afresh each run, and the build shows its steps and, when
# it fails, the compiler's errors.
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

steps='echo "[1/2] Building CXX object a.o"; echo "[2/2] Linking CXX executable k4check"'
build_with_progress "$scratch/ok.log" bash -c "$steps" 2>"$scratch/ok.err" || fail "a good build counted as failed"
grep -q "step 2 of 2" "$scratch/ok.err" || fail "no step count shown: $(cat "$scratch/ok.err")"

broken="$steps"'; echo "FAILED: a.o"; echo "a.cpp:3:1: error: expected ;"; exit 1'
build_with_progress "$scratch/bad.log" bash -c "$broken" 2>"$scratch/bad.err" && fail "a failed build counted as good"
grep -q "a.cpp:3:1: error: expected ;" "$scratch/bad.err" || fail "the compiler's error not shown: $(cat "$scratch/bad.err")"
grep -q "a.cpp:3:1" "$scratch/bad.log" || fail "the build log lacks the error"
echo "run-demo helpers: OK"
