# Sourced by the tests that run the real orvane-till.exe under Wine: the
# skip when the build has no program, and the checks they report with.
#   skip_without_program <orvane-till.exe>   exits 77 when the Windows build
#                                            was made without the WebView2 SDK
#   fail <text>                              counts and reports a failed check
#                                            of the current $case_name
#   has_line <file> <pattern>                a line matches the extended regex
#   expect_in / expect_not_in <file> <pattern>
#   run_program <exe> <start folder> [keep]  runs it in the Wine prefix
#                                            (start_wine_prefix) without
#                                            dialogs, from a fresh log (keep:
#                                            the log as it is); sets status,
#                                            out, err and log (files)
#   start_helper <mode> <seconds>            starts the stand-in running
#                                            instance ($helper) in the prefix
#                                            (helper_pid, output in
#                                            helper.out), back once it runs
#   no_process_left                          every process of the prefix ends
#   report_checks <summary>                  exits 1 after failed checks,
#                                            else prints the summary

skip_without_program() {
  local program_dir
  program_dir=$(dirname "$1")
  if [[ ! -f $1 && -f $program_dir/orvane-till.skipped ]]; then
    echo "skipped: the Windows build has no orvane-till.exe: $(cat "$program_dir/orvane-till.skipped")"
    exit 77
  fi
}

failures=0
fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# Lines may end in CR LF (the C runtime's text mode for its streams).
has_line() { tr -d '\r' <"$1" | grep -Eq -- "$2"; }
expect_in() {
  has_line "$1" "$2" || fail "no line matching '$2' in $(basename "$1"):
$(cat "$1")"
}
expect_not_in() {
  ! has_line "$1" "$2" || fail "a line matching '$2' in $(basename "$1"):
$(cat "$1")"
}

run_program() {
  local exe=$1 start_folder=$2 keep=${3:-}
  if [[ $keep != keep ]]; then
    find "$prefix/drive_c/users" -type d -name logs -path '*/AppData/Local/*' -prune \
         -exec rm -rf {} + 2>/dev/null
  fi
  out=$prefix/$case_name.out
  err=$prefix/$case_name.err
  # ORV_TILL_NO_DIALOGS leaves out the message box nobody could answer here.
  (cd "$start_folder" && ORV_TILL_NO_DIALOGS=1 exec timeout 120 "$wine64" "$exe") >"$out" 2>"$err"
  status=$?
  [[ $status -eq 124 ]] && fail "the program did not end within 120 s"
  log=$(find "$prefix/drive_c/users" -path '*/AppData/Local/*/logs/till.log' 2>/dev/null | head -n1)
  if [[ -z $log ]]; then
    fail "no till.log in the local application-data folder"
    log=/dev/null
  fi
}

helper_pid=
start_helper() {  # mode seconds
  "$wine64" "$helper" "$1" "$2" >"$prefix/helper.out" 2>/dev/null &
  helper_pid=$!
  for _ in $(seq 1 600); do
    has_line "$prefix/helper.out" '^running$' && return 0
    kill -0 "$helper_pid" 2>/dev/null || break
    sleep 0.1
  done
  # Whether it ended or is still starting tells a crash from a slow Wine.
  if kill -0 "$helper_pid" 2>/dev/null; then
    fail "the stand-in did not become the running instance within 60 s: $(cat "$prefix/helper.out")"
  else
    wait "$helper_pid"
    fail "the stand-in ended with status $? before it became the running instance: $(cat "$prefix/helper.out")"
  fi
  return 1
}

# When the prefix's processes have all ended, wineserver exits too: nothing
# of the program, and nothing it started, is left running.
no_process_left() {
  if ! timeout 60 "$wineserver" -w; then
    fail "a process was left running in the prefix after the program ended"
    "$wineserver" -k
  fi
}

report_checks() {
  if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$1"
}
