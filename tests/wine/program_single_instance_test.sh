#!/usr/bin/env bash
# The real orvane-till.exe's single instance under Wine. No WebView2 runtime
# runs here, and a message box does not hold a program open without a
# display, so a small stand-in holds the running instance under the
# program's own names (orv_running_instance_helper.exe):
#   - "handed over": a start while it runs and answers hands over to it and
#     ends with status 0, before looking for the WebView2 runtime, and
#     writes nothing into the running till's log (it says so on its output);
#   - "no answer": a start while it holds the lock and never answers keeps
#     trying for about ten seconds, then ends with status 101 saying so, and
#     leaves the running till's log alone too;
#   - "lock free": once it has ended, a start takes the lock itself and goes
#     on to the (missing) runtime: status 101 for that reason.
# Each case checks that no process is left behind.
# Exits 77 (skipped) when the Windows build was made without the WebView2 SDK.
#   program_single_instance_test.sh <wine64> <orvane-till.exe> <orv_running_instance_helper.exe>
set -uo pipefail

usage="usage: program_single_instance_test.sh <wine64> <orvane-till.exe> <helper.exe>"
wine64=${1:?$usage}
program=$(realpath -m "${2:?$usage}")
helper=$(realpath -m "${3:?$usage}")
source "$(dirname "$0")/program_checks.sh"
skip_without_program "$program"
for file in "$program" "$helper"; do
  if [[ ! -f $file ]]; then
    echo "$file not found (cross-build it with the windows preset first)" >&2
    exit 1
  fi
done

source "$(dirname "$0")/wine_prefix.sh"
start_wine_prefix "$wine64"

start_line='\[INFO\]\[orv_till_lib\] Orvane Till [0-9]+\.[0-9]+\.[0-9]+ starting on the WebView2 host$'

# The running till's log, as that till left it: a start that does not become
# the running instance leaves it alone.
user=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
running_log=$user/AppData/Local/com.orvane.till/logs/till.log
plant_running_log() {
  mkdir -p "$(dirname "$running_log")"
  printf '[2026-01-05 09:00:00.000] [INFO] [orv_till_lib] the running till\r\n' >"$running_log"
  cp "$running_log" "$prefix/running-log-before"
}
running_log_unchanged() {
  cmp -s "$prefix/running-log-before" "$running_log" ||
    fail "the start wrote into the running till's log: $(cat "$running_log")"
}

case_name="handed over"
if start_helper answer 60; then
  plant_running_log
  run_program "$program" "$prefix" keep
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0"
  running_log_unchanged
  expect_in "$out" '\[INFO\]\[orv_till_lib\] another copy of the program is running: this start is handed over to it$'
  # It ended before looking for the runtime, and said nothing went wrong.
  expect_not_in "$out" 'runtime is not available'
  expect_not_in "$err" 'error while running'
  wait "$helper_pid"
  expect_in "$prefix/helper.out" '^second start received$'
fi
no_process_left

case_name="no answer"
if start_helper silent 40; then
  plant_running_log
  started=$(date +%s)
  run_program "$program" "$prefix" keep
  took=$(($(date +%s) - started))
  [[ $status -eq 101 ]] || fail "exit status $status, expected 101"
  ((took >= 10)) || fail "gave up after $took s, before the ten seconds of trying"
  expect_in "$err" '^error while running Orvane Till: another copy of the program is running and does not answer$'
  running_log_unchanged
  expect_not_in "$out" 'runtime is not available'
  kill "$helper_pid" 2>/dev/null
  wait "$helper_pid" 2>/dev/null
fi
"$wineserver" -k
no_process_left

case_name="lock free"
run_program "$program" "$prefix"
[[ $status -eq 101 ]] || fail "exit status $status, expected 101"
expect_in "$log" "$start_line"
expect_in "$log" '\[WARN\]\[orv_till_lib\] the WebView2 runtime is not available: '
expect_not_in "$log" 'handed over'
no_process_left

report_checks "orvane-till.exe single instance: a start hands over (0), waits ten seconds for a silent holder (101), runs once the lock is free"
