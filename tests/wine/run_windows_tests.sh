#!/usr/bin/env bash
# Runs the Windows test binary under Wine (run_under_wine.sh) with minisign
# keys and signatures made for this run by the real minisign tool, for the
# signature check on the statically linked libsodium. The folder is handed over in
# ORV_TEST_MINISIGN_DIR and removed afterwards; without minisign those tests
# skip and say why.
#   run_windows_tests.sh <wine64 loader> <orv_windows_tests.exe> [gtest arguments...]
set -uo pipefail

wine64=${1:?usage: run_windows_tests.sh <wine64> <program.exe> [args...]}
program=${2:?usage: run_windows_tests.sh <wine64> <program.exe> [args...]}
shift 2

fixtures=$(mktemp -d)
trap 'rm -rf "$fixtures"' EXIT

# Two throw-away key pairs without a password; an installer-like file signed
# with the first (over its hash, and over the whole file as older minisign
# versions did) and with the second.
make_signatures() {
  local dir=$1
  minisign -G -W -p "$dir/till.pub" -s "$dir/till.key" &&
    minisign -G -W -p "$dir/other.pub" -s "$dir/other.key" &&
    head -c 200000 /dev/urandom >"$dir/installer.exe" &&
    minisign -S -s "$dir/till.key" -m "$dir/installer.exe" -x "$dir/installer.exe.minisig" \
      -t "timestamp:1 file:installer.exe" &&
    minisign -S -l -s "$dir/till.key" -m "$dir/installer.exe" -x "$dir/legacy.minisig" \
      -t "timestamp:1 file:installer.exe" &&
    minisign -S -s "$dir/other.key" -m "$dir/installer.exe" -x "$dir/other.minisig" \
      -t "timestamp:1 file:installer.exe"
}

if ! command -v minisign >/dev/null 2>&1; then
  echo "minisign is not installed (scripts/deps.sh): the signature tests skip" >&2
elif ! make_signatures "$fixtures" </dev/null >/dev/null; then
  echo "minisign could not make the test signatures" >&2
  exit 1
else
  export ORV_TEST_MINISIGN_DIR=$fixtures
fi

"$(dirname "$0")/run_under_wine.sh" "$wine64" "$program" "$@"
