#!/usr/bin/env bash
# k4check under a real Nagios 4 on loopback: one host (127.0.0.1), one service
# per case, each running k4check on a small installation. Nagios runs as its
# own process from a configuration in a scratch folder; the test waits (at
# most 60 s) for every service's first result in status.dat, checks state,
# output, long output and performance data, and stops Nagios by its pid.
# Usage: nagios_test.sh K4CHECK
set -euo pipefail
k4check=$1
nagios=/usr/sbin/nagios4
. "$(dirname "$0")/monitoring_fixture.sh"

mkdir -p "$work/checkresults"

# Nagios reads the interval in seconds, checks all services at once at start
# and keeps everything it writes in the scratch folder.
cat >"$work/nagios.cfg" <<CFG
cfg_file=$work/objects.cfg
log_file=$work/nagios.log
object_cache_file=$work/objects.cache
precached_object_file=$work/objects.precache
status_file=$work/status.dat
status_update_interval=1
command_file=$work/nagios.cmd
check_external_commands=0
lock_file=$work/nagios.lock
temp_file=$work/nagios.tmp
temp_path=$work
check_result_path=$work/checkresults
retain_state_information=0
state_retention_file=$work/retention.dat
interval_length=1
service_inter_check_delay_method=n
host_inter_check_delay_method=n
max_service_check_spread=1
check_result_reaper_frequency=1
service_check_timeout=30
enable_notifications=0
enable_flap_detection=0
check_for_orphaned_services=0
check_for_orphaned_hosts=0
check_for_updates=0
use_syslog=0
nagios_user=$(id -un)
nagios_group=$(id -gn)
CFG

service() { # name, WinDir, k4check arguments
  cat <<OBJ
define command {
  command_name k4-$1
  command_line /usr/bin/env ProgramFiles=$work/pf WinDir=$2 Temp=$work $k4check $3
}
define service {
  host_name practice
  service_description $1
  check_command k4-$1
  max_check_attempts 1
  check_interval 3600
  retry_interval 3600
  check_period always
  contacts nobody
}
OBJ
}
{
  cat <<OBJ
define timeperiod {
  timeperiod_name always
  alias Always
  sunday 00:00-24:00
  monday 00:00-24:00
  tuesday 00:00-24:00
  wednesday 00:00-24:00
  thursday 00:00-24:00
  friday 00:00-24:00
  saturday 00:00-24:00
}
define contact {
  contact_name nobody
  host_notifications_enabled 0
  service_notifications_enabled 0
  host_notification_period always
  service_notification_period always
  host_notification_options n
  service_notification_options n
  host_notification_commands k4-healthy
  service_notification_commands k4-healthy
}
define host {
  host_name practice
  address 127.0.0.1
  max_check_attempts 1
  check_period always
  contacts nobody
}
OBJ
  service healthy "$work/win" "-f $work/ok.ini"
  service problems "$work/win" "-f $work/bad.ini"
  service thresholds-warning "$work/win" "-f $work/bad.ini -w 0 -c 5"
  service thresholds-ok "$work/win" "--checks=$work/bad.ini --warning 10 --critical 20"
  service page-thresholds "$work/win" "-f $work/bad.ini -c events=0 -w checks=1"
  service hung "$work/stale" "-f $work/ok.ini -t 2"
  service long "$work/win" "-f $work/many.ini"
} >"$work/objects.cfg"

"$nagios" -v "$work/nagios.cfg" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; exit 1; }
"$nagios" "$work/nagios.cfg" >"$work/run.log" 2>&1 &
engine_pid=$!

# One field of one service's entry in status.dat.
field() {
  awk -v svc="$1" -v key="$2" '
    /^servicestatus \{/ { inside = 1; name = ""; value = ""; next }
    inside && /^\t}/ { if (name == svc) print value; inside = 0; next }
    inside {
      line = $0; sub(/^\t+/, "", line); at = index(line, "=")
      k = substr(line, 1, at - 1); v = substr(line, at + 1)
      if (k == "service_description") name = v
      if (k == key) value = v
    }' "$work/status.dat"
}

services=(healthy problems thresholds-warning thresholds-ok page-thresholds hung long)
deadline=$((SECONDS + 60))
while :; do
  if [ -f "$work/status.dat" ]; then
    checked=0
    for s in "${services[@]}"; do [ "$(field "$s" has_been_checked)" = 1 ] && checked=$((checked + 1)); done
    [ "$checked" -eq ${#services[@]} ] && break
  fi
  if ! kill -0 "$engine_pid" 2>/dev/null; then echo "Nagios ended early:"; cat "$work/run.log"; exit 1; fi
  if [ $SECONDS -ge $deadline ]; then echo "Not every service was checked within 60 s:"; cat "$work/nagios.log"; exit 1; fi
  sleep 1
done
cp "$work/status.dat" "$work/status.copy"

failures=0
expect() { # service, field, expected value or =~pattern
  local actual
  actual=$(field "$1" "$2")
  if [[ $3 == "=~"* ]]; then [[ $actual =~ ${3#=~} ]] && return 0
  else [ "$actual" = "$3" ] && return 0
  fi
  echo "FAILED: $1 $2: expected '$3', got '$actual'"
  failures=$((failures + 1))
}

expect healthy current_state 0
expect healthy plugin_output "K4 OK - 0 problems, 0 warnings"
expect healthy long_plugin_output ""
pages="'checks_problems'=0;;;0; 'checks_warnings'=0;;;0; 'events_problems'=0;;;0; 'events_warnings'=0;;;0; 'tasks_problems'=0;;;0; 'tasks_warnings'=0;;;0; 'logs_problems'=0;;;0; 'logs_warnings'=0;;;0;"
expect healthy performance_data "=~^'checks'=1 'events'=0 'tasks'=0 'logs'=0 'problems'=0;;0;0; 'warnings'=0;0;;0; $pages 'time'=[0-9]+\.[0-9]{3}s$"

expect problems current_state 2
expect problems plugin_output "K4 CRITICAL - 2 problems, 0 warnings"
expect problems long_plugin_output "=~^(\[Problem\] Configuration: (Data file|Other file \"B\") - Missing(\\\\n)?){2}$"
expect problems performance_data "=~'problems'=2;;0;0; 'warnings'=0;0;;0; 'checks_problems'=2;;;0; .* 'time'="

expect thresholds-warning current_state 1
expect thresholds-warning plugin_output "K4 WARNING - 2 problems, 0 warnings"
expect thresholds-warning performance_data "=~'problems'=2;0;5;0; 'warnings'=0;;;0; "
expect thresholds-ok current_state 0
expect thresholds-ok plugin_output "K4 OK - 2 problems, 0 warnings"
expect thresholds-ok performance_data "=~'problems'=2;10;20;0; "
expect page-thresholds current_state 1
expect page-thresholds plugin_output "K4 WARNING - 2 problems, 0 warnings"
expect page-thresholds performance_data "=~'problems'=2;;;0; 'warnings'=0;;;0; 'checks_problems'=2;1;;0; 'checks_warnings'=0;;;0; 'events_problems'=0;;0;0; "

expect hung current_state 3
expect hung plugin_output "K4 UNKNOWN - check run timed out after 2 s"

expect long current_state 2
expect long plugin_output "K4 CRITICAL - 300 problems, 0 warnings"
long=$(field long long_plugin_output)
shown=$(grep -o '\[Problem\]' <<<"$long" | wc -l)
expect long long_plugin_output "=~\\\\n… and $((300 - shown)) more$"
bytes=$(( $(field long plugin_output | wc -c) + $(field long performance_data | wc -c) + $(printf '%b' "$long" | wc -c) ))
if [ "$shown" -lt 50 ] || [ "$bytes" -gt 8192 ]; then
  echo "FAILED: long: $shown rows shown in $bytes bytes"; failures=$((failures + 1))
fi

if [ -n "${K4_NAGIOS_STATUS_COPY:-}" ]; then cp "$work/status.copy" "$K4_NAGIOS_STATUS_COPY"; fi
[ $failures -eq 0 ] || { echo "status.dat:"; cat "$work/status.copy"; exit 1; }
echo "Nagios checked ${#services[@]} services as expected."
