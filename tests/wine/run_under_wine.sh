#!/usr/bin/env bash
# Runs a Windows test program under Wine in a fresh, throw-away prefix.
#   run_under_wine.sh <wine64 loader> <program.exe> [program arguments...]
# Exits with the program's status; fails when the program or Wine is missing.
set -uo pipefail

wine64=${1:?usage: run_under_wine.sh <wine64> <program.exe> [args...]}
program=${2:?usage: run_under_wine.sh <wine64> <program.exe> [args...]}
shift 2

if [[ ! -f $program ]]; then
  echo "windows test program not found: $program (cross-build it first)" >&2
  exit 1
fi

source "$(dirname "$0")/wine_prefix.sh"
start_wine_prefix "$wine64"

timeout 600 "$wine64" "$program" "$@"
status=$?
if [[ $status -eq 124 ]]; then
  echo "windows test program timed out" >&2
fi
exit $status
