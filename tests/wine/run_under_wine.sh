#!/usr/bin/env bash
# Runs a Windows test program under Wine in a fresh, throw-away prefix.
#   run_under_wine.sh <wine64 loader> <program.exe> [program arguments...]
# Exits with the program's status; fails when the program or Wine is missing.
set -uo pipefail

wine64=${1:?usage: run_under_wine.sh <wine64> <program.exe> [args...]}
program=${2:?usage: run_under_wine.sh <wine64> <program.exe> [args...]}
shift 2

if [[ ! -x $wine64 ]]; then
  echo "wine loader not found: $wine64" >&2
  exit 1
fi
if [[ ! -f $program ]]; then
  echo "windows test program not found: $program (cross-build it first)" >&2
  exit 1
fi

wine_dir=$(dirname "$wine64")
wineserver=$wine_dir/wineserver
[[ -x $wineserver ]] || wineserver=$wine_dir/wineserver64

prefix=$(mktemp -d "${TMPDIR:-/tmp}/orv-wine.XXXXXX")
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEARCH=win64
# No display: nothing here draws a window, and wineboot must not wait for one.
export DISPLAY=
unset WAYLAND_DISPLAY
# Skip the Mono and Gecko installers that a new prefix would otherwise offer.
export WINEDLLOVERRIDES="mscoree,mshtml="

cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Create the prefix up front with a bounded wait, so a stuck first start
# fails this run instead of hanging it.
if ! timeout 180 "$wine64" wineboot -i >/dev/null 2>&1; then
  echo "wineboot failed or timed out in $prefix" >&2
  exit 1
fi
timeout 120 "$wineserver" -w >/dev/null 2>&1 || true

timeout 600 "$wine64" "$program" "$@"
status=$?
if [[ $status -eq 124 ]]; then
  echo "windows test program timed out" >&2
fi
exit $status
