#!/usr/bin/env bash
# k4check --format prometheus under a real node exporter on loopback: the
# exporter's textfile collector reads the file k4check writes, /metrics is
# scraped over HTTP and must carry the k4 series with the values of the run
# that k4check reported on its standard output, and the exporter must have
# parsed the file without error, as must promtool, a name that is not UTF-8
# included. Stops the exporter by its pid; bounded to about 30 s.
# Usage: node_exporter_test.sh K4CHECK
set -euo pipefail
k4check=$1
exporter=/usr/bin/prometheus-node-exporter
. "$(dirname "$0")/monitoring_fixture.sh"

mkdir "$work/textfile"

run_k4check() { # WinDir, arguments...
  local win=$1; shift
  env ProgramFiles="$work/pf" WinDir="$win" Temp="$work" "$k4check" "$@"
}
status=0
stdout=$(run_k4check "$work/win" -f "$work/bad.ini" -w 1 -c 5 --format prometheus --output "$work/textfile/k4.prom") || status=$?

# A free port: one the exporter could listen on and answer from.
started=
for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 20000))
  "$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$work/textfile" >"$work/exporter.log" 2>&1 &
  engine_pid=$!
  for _ in $(seq 1 30); do
    if curl -fsS --max-time 2 "http://127.0.0.1:$port/metrics" >"$work/metrics" 2>/dev/null; then started=1; break; fi
    kill -0 "$engine_pid" 2>/dev/null || break
    sleep 0.2
  done
  [ -n "$started" ] && break
  end_engine
done
[ -n "$started" ] || { echo "The node exporter did not start:"; cat "$work/exporter.log"; exit 1; }

failures=0
expect_line() {
  grep -qxF -- "$1" "$work/metrics" || { echo "FAILED: no line '$1' in /metrics"; failures=$((failures + 1)); }
}
# What k4check said on its standard output, and what the exporter serves.
problems=$(sed -n "s/.*'problems'=\([0-9]*\);.*/\1/p" <<<"$stdout" | head -1)
warnings=$(sed -n "s/.*'warnings'=\([0-9]*\);.*/\1/p" <<<"$stdout" | head -1)
[ "$status" = 1 ] && [ "$problems" = 2 ] && [ "$warnings" = 0 ] ||
  { echo "FAILED: k4check said (exit $status): $stdout"; failures=$((failures + 1)); }
expect_line "k4_check_status $status"
expect_line "k4_check_problems $problems"
expect_line "k4_check_warnings $warnings"
expect_line '# TYPE k4_row_result gauge'
expect_line 'k4_row_result{group="",name="Data file",page="Configuration"} 2'
expect_line 'k4_row_result{group="",name="Other file \"B\"",page="Configuration"} 2'
expect_line 'k4_page_problems{page="Configuration"} 2'
expect_line 'k4_page_rows{page="Tasks"} 0'
grep -qE '^k4_build_info\{version="[0-9]+\.[0-9]+\.[0-9]+"\} 1$' "$work/metrics" || { echo "FAILED: no build info"; failures=$((failures + 1)); }
expect_line 'node_textfile_scrape_error 0'
grep -qE '^k4_check_duration_seconds [0-9.e+-]+$' "$work/metrics" || { echo "FAILED: no duration"; failures=$((failures + 1)); }
grep -qE '^k4_check_last_run_timestamp_seconds [0-9.e+]+$' "$work/metrics" || { echo "FAILED: no timestamp"; failures=$((failures + 1)); }
if [ -n "${K4_METRICS_COPY:-}" ]; then grep -E '^(# (HELP|TYPE) )?(k4_|node_textfile)' "$work/metrics" >"$K4_METRICS_COPY"; fi

# Prometheus's own checker accepts the file as written.
promtool check metrics <"$work/textfile/k4.prom" >"$work/promtool.log" 2>&1 ||
  { echo "FAILED: promtool:"; cat "$work/promtool.log"; failures=$((failures + 1)); }

# A later run replaces the file whole: a run that times out leaves the last one,
# a healthy run leaves no row series.
run_k4check "$work/stale" -f "$work/ok.ini" -t 1 -F prometheus -o "$work/textfile/k4.prom" >/dev/null || true
curl -fsS --max-time 2 "http://127.0.0.1:$port/metrics" >"$work/metrics"
expect_line "k4_check_status $status"
run_k4check "$work/win" -f "$work/ok.ini" -F prometheus -o "$work/textfile/k4.prom" >/dev/null
curl -fsS --max-time 2 "http://127.0.0.1:$port/metrics" >"$work/metrics"
expect_line "k4_check_status 0"
expect_line "k4_check_problems 0"
if grep -q '^k4_row_result{' "$work/metrics"; then echo "FAILED: rows left from the earlier run"; failures=$((failures + 1)); fi
# A name that is not UTF-8 (a Windows-1252 byte) is converted, not refused.
printf '[1]\nName=Caf\351 file\nType=2\nPath=%%s\\data\\caf\351.dat\n' >"$work/latin.ini"
run_k4check "$work/win" -f "$work/latin.ini" -F prometheus -o "$work/textfile/k4.prom" >/dev/null || true
curl -fsS --max-time 2 "http://127.0.0.1:$port/metrics" >"$work/metrics"
expect_line 'k4_row_result{group="",name="Café file",page="Configuration"} 2'
expect_line 'node_textfile_scrape_error 0'

[ "$(ls "$work/textfile")" = k4.prom ] || { echo "FAILED: files left beside: $(ls "$work/textfile")"; failures=$((failures + 1)); }

[ $failures -eq 0 ] || { echo "/metrics:"; cat "$work/metrics"; exit 1; }
echo "The node exporter served the k4 series as expected."
