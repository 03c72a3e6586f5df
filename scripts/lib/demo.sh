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

# Starts the K4 service stand-in on a free loopback port with a fresh token
# and key pairs for the given target keys. Sets service_pid and service_url;
# the token is DIR/service.token, the public keys DIR/keys/NAME.pub.
start_demo_service() {
  local dir=$1; shift
  mkdir -p "$dir/keys"
  (umask 077 && printf '{%s}\n' "$(tr a-z A-Z < /proc/sys/kernel/random/uuid)" > "$dir/service.token")
  for key in "$@"; do build/bin/k4keygen "$key" "$dir/keys" >/dev/null; done
  build/bin/k4service --listen 127.0.0.1:0 --store "$dir" --keys "$dir/keys" \
    --token-file "$dir/service.token" > "$dir/listening" 2> "$dir/k4service.log" &
  service_pid=$!
  for _ in $(seq 100); do
    service_url=$(sed -n 's/^listening on //p' "$dir/listening")
    [ -n "$service_url" ] && return 0
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "k4service did not start; see $dir/k4service.log" >&2
  return 1
}

# Runs a build command, showing its progress as ninja counts it ("step 12 of
# 340", on one line when stderr is a terminal); when the build fails, shows
# what it printed besides the steps: the compiler's errors. LOG keeps all of it.
build_with_progress() {
  local log=$1; shift
  if "$@" 2>&1 | tee "$log" | show_build_steps; then
    return 0
  fi
  grep -v -E '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
  echo "The build failed (its whole output: $log)." >&2
  return 1
}

show_build_steps() {
  local line shown=
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] || continue
    shown=1
    if [ -t 2 ]; then
      printf '\rBuilding: step %s of %s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
    else
      printf 'Building: step %s of %s\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" >&2
    fi
  done
  if [ -n "$shown" ] && [ -t 2 ]; then printf '\n' >&2; fi
}
