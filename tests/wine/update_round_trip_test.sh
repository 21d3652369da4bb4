#!/usr/bin/env bash
# The update round trip under Wine. Version N (the build's) is installed with
# the build's installer. The release command refuses to release the build's
# program as N+1 (it is N); it makes version N+1 from a build folder that
# stands for N+1's release build: built as N+1, reading its updates from the
# release's base address + /latest.json (the same program file, marked to
# tell the two apart), with a throwaway key, and a fake update host on
# 127.0.0.1 serves it there. The Windows update code
# (orv_update_round_trip_helper.exe, holding the till's single instance):
#   - "tampered installer": with one byte of the served installer changed,
#     downloads it, refuses it, and nothing is started: N stays installed;
#   - "update": checks, downloads, verifies, starts the installer in passive
#     mode and ends; the installer installs N+1's files, the uninstall entry
#     shows N+1, and the till is started again.
# Exits 77 (skipped) when the Windows build has no program or no installer.
#   update_round_trip_test.sh <wine64> <Windows build folder> <source folder>
set -uo pipefail

usage="usage: update_round_trip_test.sh <wine64> <Windows build folder> <source folder>"
wine64=${1:?$usage}
build=$(realpath -m "${2:?$usage}")
source_dir=$(realpath -m "${3:?$usage}")
setup=$build/installer/windows/orvane-till-setup.exe
helper=$build/tests/wine/orv_update_round_trip_helper.exe
here=$(dirname "$0")
source "$here/program_checks.sh"
source "$here/installer_checks.sh"
skip_without_installer "$setup"
if [[ ! -f $helper ]]; then
  echo "$helper not found (cross-build it with the windows preset first)" >&2
  exit 1
fi
for tool in minisign python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh)" >&2; exit 1; }
done
version=$(build_version "$build/installer/windows")
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+) ]] || { echo "no version in the build" >&2; exit 1; }
next_version=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1))

source "$here/wine_prefix.sh"
start_wine_prefix "$wine64"
installer_paths
work=$prefix/release
served=$work/served
mkdir -p "$served"

server_pid=
stop_server() { [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null; }
trap 'stop_server; stop_wine_prefix' EXIT

# The fake update host, on a free loopback port.
python3 "$here/updates/fake_update_host.py" "$served" "$work/port" "$work/requests.log" &
server_pid=$!
for _ in $(seq 1 100); do
  [[ -s $work/port ]] && break
  sleep 0.1
done
[[ -s $work/port ]] || { echo "the fake update host did not start" >&2; exit 1; }
base_url=http://127.0.0.1:$(cat "$work/port")/storage/v1/object/public/till-windows
manifest_url=$base_url/latest.json

# Version N+1: the build's program with its file marked, released as N+1.
program_dir=$(sed -n 's/^set(PROGRAM_DIR \[==\[\(.*\)\]==\])$/\1/p' \
  "$build/installer/windows/installer_settings.cmake")
next_build=$work/build
mkdir -p "$next_build/program" "$next_build/installer/windows"
for file in orvane-till.exe WebView2Loader.dll; do
  [[ -f $program_dir/$file ]] && cp "$program_dir/$file" "$next_build/program/"
done
# Data after a Windows program's last section is not loaded: it still runs.
printf 'orvane till %s' "$next_version" >>"$next_build/program/orvane-till.exe"
minisign -G -W -p "$work/test.pub" -s "$work/test.key" >/dev/null 2>&1 ||
  { echo "minisign could not make a key pair" >&2; exit 1; }

# Version N's program released as N+1 would reinstall itself for ever.
case_name="release of another version"
"$source_dir/scripts/release.sh" --from-build "$build" --allow-loopback-http \
  "$next_version" "Round trip test release" "$work/test.key" "$base_url" "$work/refused" \
  >"$work/refused.out" 2>&1
status=$?
[[ $status -eq 2 ]] || fail "status $status, expected 2: $(cat "$work/refused.out")"
expect_in "$work/refused.out" "is version ${version//./\.}, not ${next_version//./\.}: "
[[ ! -e $work/refused/latest.json ]] || fail "a manifest was written for the refused release"

sed -e "s|^set(PROGRAM_DIR .*|set(PROGRAM_DIR [==[$next_build/program]==])|" \
  -e "s|^set(BUILD_VERSION .*|set(BUILD_VERSION [==[$next_version]==])|" \
  -e "s|^set(UPDATE_ENDPOINT .*|set(UPDATE_ENDPOINT [==[$manifest_url]==])|" \
  "$build/installer/windows/installer_settings.cmake" \
  >"$next_build/installer/windows/installer_settings.cmake"
if ! "$source_dir/scripts/release.sh" --from-build "$next_build" --allow-loopback-http \
  "$next_version" "Round trip test release" "$work/test.key" "$base_url" "$served" \
  >"$work/release.out" 2>&1; then
  echo "the release command failed: $(cat "$work/release.out")" >&2
  exit 1
fi
released=$served/orvane-till-$next_version-x64-setup.exe
public_key=$(base64 -w0 "$work/test.pub")

# Version N, installed.
case_name="install version $version"
run_installer "$setup" /S
[[ $status -eq 0 ]] || fail "installing version $version ended with status $status"
installed_shows() { uninstall_entry | grep -Eq "DisplayVersion +REG_SZ +${1//./\\.}$"; }
installed_shows "$version" || fail "the uninstall entry does not show $version"

run_update() {
  (cd "$prefix" && ORV_TILL_NO_DIALOGS=1 timeout 300 "$wine64" "$helper" \
    "$manifest_url" "$public_key" "$version") >"$prefix/$case_name.out" 2>&1
  status=$?
}

case_name="tampered installer"
cp "$released" "$work/released.exe"
python3 - "$released" <<'EOF'
import sys
with open(sys.argv[1], "r+b") as installer:
    installer.seek(4096)
    byte = installer.read(1)
    installer.seek(4096)
    installer.write(bytes([byte[0] ^ 0x01]))
EOF
run_update
[[ $status -eq 1 ]] || fail "status $status, expected 1: $(cat "$prefix/$case_name.out")"
expect_in "$prefix/$case_name.out" '^install failed: '
expect_in "$work/requests.log" "^GET /storage/v1/object/public/till-windows/orvane-till-$next_version-x64-setup\.exe 200$"
no_process_left
installed_shows "$version" || fail "the uninstall entry changed: $(uninstall_entry)"
cmp -s "$program_dir/orvane-till.exe" "$install_dir/orvane-till.exe" ||
  fail "the installed program changed"
[[ -z $(till_log) ]] || fail "the till was started"
cp "$work/released.exe" "$released"

case_name="update"
run_update
[[ $status -eq 0 ]] || fail "status $status, expected 0: $(cat "$prefix/$case_name.out")"
expect_in "$prefix/$case_name.out" "^installing update $version -> $next_version$"
expect_in "$prefix/$case_name.out" '^update downloaded$'
expect_in "$prefix/$case_name.out" '^installer started$'
# The passive installer runs on after the till has ended (each look at the
# registry starts a Wine program: once a second is enough).
deadline=$((SECONDS + 90))
until installed_shows "$next_version" || ((SECONDS >= deadline)); do
  sleep 1
done
installed_shows "$next_version" || fail "the uninstall entry does not show $next_version: $(uninstall_entry)"
wait_for_till_start || fail "the new version was not started"
no_process_left
cmp -s "$next_build/program/orvane-till.exe" "$install_dir/orvane-till.exe" ||
  fail "the installed program is not version $next_version's"

report_checks "the update from $version to $next_version installs; a tampered installer never starts"
