#!/usr/bin/env bash
# The resources of the built orvane-till.exe, read back under Wine the way
# Windows reads them (orv_program_resources_reader.exe): the version
# information names the product, the company and the build's version; the
# till's icon is there at the shell's sizes and loads; the manifest makes the
# program per-monitor DPI aware (V2, with the older per-monitor setting as
# the fallback), names Windows 7 to 11 and asks for common controls 6. The
# build's installer shows the same icon.
# Exits 77 (skipped) when the Windows build was made without the WebView2 SDK.
#   program_resources_test.sh <wine64> <orvane-till.exe> <reader.exe> <installer_settings.cmake>
set -uo pipefail

usage="usage: program_resources_test.sh <wine64> <orvane-till.exe> <reader.exe> <installer_settings.cmake>"
wine64=${1:?$usage}
program=$(realpath -m "${2:?$usage}")
reader=$(realpath -m "${3:?$usage}")
settings=${4:?$usage}
source "$(dirname "$0")/program_checks.sh"
source "$(dirname "$0")/installer_checks.sh"
skip_without_program "$program"
for file in "$program" "$reader" "$settings"; do
  [[ -f $file ]] || { echo "$file not found (cross-build it with the windows preset first)" >&2; exit 1; }
done
version=$(build_version "$(dirname "$settings")")
[[ -n $version ]] || { echo "no BUILD_VERSION in $settings" >&2; exit 1; }
numbers=${version%%[-+]*}

source "$(dirname "$0")/wine_prefix.sh"
start_wine_prefix "$wine64"

case_name="resources"
read_out=$prefix/resources.txt
# Wine's drive Z: is the root of the file system.
timeout 120 "$wine64" "$reader" "Z:${program//\//\\}" >"$read_out" 2>"$prefix/reader.err"
status=$?
[[ $status -eq 0 ]] || fail "the reader ended with status $status: $(cat "$read_out" "$prefix/reader.err")"

case_name="version information"
expect_in "$read_out" '^version ProductName=Orvane Till$'
expect_in "$read_out" '^version FileDescription=Orvane Till$'
expect_in "$read_out" '^version CompanyName=Orvane$'
expect_in "$read_out" "^version ProductVersion=${version//./\\.}\$"
expect_in "$read_out" "^version FileVersion=${version//./\\.}\$"
expect_in "$read_out" '^version OriginalFilename=orvane-till\.exe$'
expect_in "$read_out" "^file version ${numbers//./\\.}\\.0\$"

case_name="icon"
expect_in "$read_out" '^icon sizes( [0-9]+)* 16( [0-9]+)* 32( [0-9]+)* 48( |$)'
for size in 16 32 48; do
  expect_in "$read_out" "^icon $size loads\$"
done

case_name="installer icon"
setup=$(dirname "$settings")/orvane-till-setup.exe
if [[ -f $setup ]]; then
  timeout 120 "$wine64" "$reader" "Z:${setup//\//\\}" >"$prefix/setup.txt" 2>&1
  program_icon=$(tr -d '\r' <"$read_out" | grep '^icon sizes')
  setup_icon=$(tr -d '\r' <"$prefix/setup.txt" | grep '^icon sizes')
  [[ -n $program_icon && $setup_icon == "$program_icon" ]] ||
    fail "the installer's icon ($setup_icon) is not the program's ($program_icon)"
fi

case_name="manifest"
manifest=$prefix/manifest.xml
tr -d '\r' <"$read_out" | sed -n '/^manifest:$/,$p' | tail -n +2 >"$manifest"
expect_in "$manifest" '<dpiAwareness [^>]*>PerMonitorV2, PerMonitor</dpiAwareness>'
expect_in "$manifest" '<dpiAware [^>]*>true/pm</dpiAware>'
#            Windows 7                                8                                        8.1                                      10 and 11
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  expect_in "$manifest" "<supportedOS Id=\"\\{$os\\}\"/>"
done
expect_in "$manifest" 'name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"'
expect_in "$manifest" '<requestedExecutionLevel level="asInvoker"'

report_checks "orvane-till.exe carries its version information, its icon and a per-monitor DPI aware manifest"
