# Helpers of scripts/run-demo, sourced by it and by its test.

# Whether a window can be shown: a Wayland display, or an X display that
# actually opens (a DISPLAY left set after the server went counts as none).
display_usable() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

# Empties the demo folder (creating it), so that each run lays it out afresh
# in the same place instead of leaving a new folder behind every time.
fresh_demo_folder() {
  rm -rf -- "$1"
  mkdir -p -- "$1"
}
