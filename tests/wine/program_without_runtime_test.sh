#!/usr/bin/env bash
# The real orvane-till.exe under Wine, which has no WebView2 runtime: a start
# on a till PC without the runtime. Each case runs the program in a fresh
# Wine prefix's user profile and checks what the person and the log see:
#   - with WebView2Loader.dll beside it: the start line, the engine's error
#     in the log, status 101;
#   - without the loader DLL beside it: the same failure, naming the missing
#     loader, even when the folder it is started from holds one (the program
#     loads the loader from its own folder only);
# and in both that the program leaves no process behind.
# ORV_TILL_NO_DIALOGS leaves out the message box nobody could answer here.
# Exits 77 (skipped) when the Windows build was made without the WebView2 SDK.
#   program_without_runtime_test.sh <wine64 loader> <orvane-till.exe>
set -uo pipefail

wine64=${1:?usage: program_without_runtime_test.sh <wine64> <orvane-till.exe>}
program=${2:?usage: program_without_runtime_test.sh <wine64> <orvane-till.exe>}
# The cases start it from other folders.
program=$(realpath -m "$program")
program_dir=$(dirname "$program")
source "$(dirname "$0")/program_checks.sh"
# A Windows build without the WebView2 SDK leaves a note saying why instead.
skip_without_program "$program"
if [[ ! -f $program || ! -f $program_dir/WebView2Loader.dll ]]; then
  echo "orvane-till.exe with WebView2Loader.dll beside it not found in $program_dir" \
       "(cross-build it with the windows preset first)" >&2
  exit 1
fi

source "$(dirname "$0")/wine_prefix.sh"
start_wine_prefix "$wine64"

# The program copied into a folder of its own without the loader DLL: it
# starts and gets as far as the web view.
without_loader=$prefix/drive_c/till-without-loader
mkdir -p "$without_loader"
cp "$program" "$without_loader/"
# A folder to start from that holds a loader of its own.
planted=$prefix/drive_c/planted-loader
mkdir -p "$planted"
cp "$program_dir/WebView2Loader.dll" "$planted/"

#        case name    program                            started in   what the log names as the cause
cases=(  "runtime"    "$program"                         "$prefix"    'CreateCoreWebView2EnvironmentWithOptions failed: .*\(HRESULT 0x[0-9A-F]{8}\)$'
         "no-loader"  "$without_loader/orvane-till.exe"  "$planted"   'WebView2Loader\.dll could not be loaded: .*\(error [0-9]+\)$' )

for ((i = 0; i < ${#cases[@]}; i += 4)); do
  case_name=${cases[i]}
  exe=${cases[i + 1]}
  start_folder=${cases[i + 2]}
  cause=${cases[i + 3]}
  run_program "$exe" "$start_folder"
  [[ $status -eq 101 ]] || fail "exit status $status, expected 101"
  no_process_left
  expect_in "$log" '^\[[0-9]{4}-[0-9]{2}-[0-9]{2}\]\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]\[INFO\]\[orv_till_lib\] Orvane Till [0-9]+\.[0-9]+\.[0-9]+ starting on the WebView2 host$'
  expect_in "$log" "^\[[^]]+\]\[[^]]+\]\[WARN\]\[orv_till_lib\] the WebView2 runtime is not available: .*$cause"
  expect_in "$err" "^error while running Orvane Till: .*$cause"
done

report_checks "orvane-till.exe without a WebView2 runtime: status 101, the engine's error logged, no process left"
