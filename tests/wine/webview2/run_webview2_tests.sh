#!/usr/bin/env bash
# Runs orv_webview2_tests.exe under Wine, or skips (status 77) when the
# Windows build was made without the WebView2 SDK and so has no such binary.
#   run_webview2_tests.sh <wine64 loader> <orv_webview2_tests.exe> <skip note>
# The skip note is the file the cross-build leaves saying why the WebView2
# host was not built.
set -uo pipefail

wine64=${1:?usage: run_webview2_tests.sh <wine64> <orv_webview2_tests.exe> <skip note>}
program=${2:?usage: run_webview2_tests.sh <wine64> <orv_webview2_tests.exe> <skip note>}
skip_note=${3:?usage: run_webview2_tests.sh <wine64> <orv_webview2_tests.exe> <skip note>}

if [[ ! -f $program && -f $skip_note ]]; then
  echo "skipped: the Windows build has no WebView2 host: $(cat "$skip_note")"
  exit 77
fi
exec "$(dirname "$0")/../run_under_wine.sh" "$wine64" "$program"
