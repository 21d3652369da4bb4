#!/usr/bin/env bash
# The Windows installer (orvane-till-setup.exe) under Wine, in one prefix:
#   - "silent install": /S installs the program's files into the user's local
#     programs folder with a Start menu entry and an uninstall entry for the
#     user (version, publisher, size, uninstall commands), without a WebView2
#     runtime (there is none here) and without starting the till;
#   - "till ends when asked": over a running till (a stand-in holding the
#     program's single instance), the installer asks it to end, it ends, the
#     install goes on and the till is started again;
#   - "only Windows' own DLLs": every program file the build and the
#     installer ship imports only DLLs that come with Windows (no
#     libsodium.dll, no Visual C++ runtime);
#   - "till at its message box ends when asked": a till that tells the person
#     the WebView2 runtime is missing, its message box open, ends when the
#     installer asks, and the silent install goes through;
#   - "till does not end": a till that never answers makes the installer
#     refuse with a non-zero status after its wait, touching no file;
#   - "uninstall": the uninstaller removes what was installed (and the start
#     with Windows entry), and leaves the till's settings.
# Exits 77 (skipped) when the Windows build has no program or no installer.
#   windows_installer_test.sh <wine64> <orvane-till-setup.exe> <orv_running_instance_helper.exe>
#                             <objdump for PE files>
set -uo pipefail

usage="usage: windows_installer_test.sh <wine64> <orvane-till-setup.exe> <helper.exe> <objdump>"
wine64=${1:?$usage}
setup=$(realpath -m "${2:?$usage}")
helper=$(realpath -m "${3:?$usage}")
objdump=${4:?$usage}
setup_dir=$(dirname "$setup")
source "$(dirname "$0")/program_checks.sh"
source "$(dirname "$0")/installer_checks.sh"
skip_without_installer "$setup"
[[ -f $helper ]] || { echo "$helper not found (cross-build it with the windows preset first)" >&2; exit 1; }
version=$(build_version "$setup_dir")

source "$(dirname "$0")/wine_prefix.sh"
start_wine_prefix "$wine64"
installer_paths

case_name="silent install"
run_installer "$setup" /S
[[ $status -eq 0 ]] || fail "the installer ended with status $status"
for file in orvane-till.exe WebView2Loader.dll uninstall.exe; do
  [[ -f $install_dir/$file ]] || fail "$file is not in $install_dir"
done
[[ -f $start_menu_entry ]] || fail "no Start menu entry at $start_menu_entry"
uninstall_entry >"$prefix/entry.txt"
expect_in "$prefix/entry.txt" "DisplayName +REG_SZ +Orvane Till$"
expect_in "$prefix/entry.txt" "DisplayVersion +REG_SZ +${version//./\\.}$"
expect_in "$prefix/entry.txt" "Publisher +REG_SZ +Orvane$"
expect_in "$prefix/entry.txt" 'InstallLocation +REG_SZ +C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Orvane Till$'
expect_in "$prefix/entry.txt" 'UninstallString +REG_SZ +"C:\\users\\.*\\Orvane Till\\uninstall\.exe"$'
expect_in "$prefix/entry.txt" 'QuietUninstallString +REG_SZ +"C:\\users\\.*\\Orvane Till\\uninstall\.exe" /S$'
expect_in "$prefix/entry.txt" 'EstimatedSize +REG_DWORD +0x[0-9a-f]*[1-9a-f][0-9a-f]*$'
# No till ran before, so a silent install starts none.
[[ -z $(till_log) ]] || fail "a silent install without a running till started the till"

case_name="till ends when asked"
start_helper ends 60
run_installer "$setup" /S
[[ $status -eq 0 ]] || fail "the installer ended with status $status"
wait "$helper_pid"
expect_in "$prefix/helper.out" '^asked to end$'
# Started again after the install: the till (which finds no WebView2
# runtime here and ends) writes its start line.
wait_for_till_start || fail "the till was not started again after the install"
no_process_left

case_name="only Windows' own DLLs"
# What every supported Windows has in its system folder; api-ms-win-core-*
# are its API sets.
system_dlls=' advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll version.dll winhttp.dll winspool.drv ws2_32.dll '
program_dir=$(sed -n 's/^set(PROGRAM_DIR \[==\[\(.*\)\]==\])$/\1/p' "$setup_dir/installer_settings.cmake")
shipped=("$setup")
while IFS= read -r -d '' file; do shipped+=("$file"); done < <(
  find "$program_dir" "$install_dir" -maxdepth 1 -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
((${#shipped[@]} >= 6)) || fail "only ${#shipped[@]} program files found: ${shipped[*]}"
for file in "${shipped[@]}"; do
  if ! "$objdump" -p "$file" >"$prefix/imports.txt" 2>&1; then
    fail "$objdump cannot read $file: $(cat "$prefix/imports.txt")"
    continue
  fi
  while read -r dll; do
    dll=${dll,,}
    [[ $dll == api-ms-win-core-* || $system_dlls == *" $dll "* ]] ||
      fail "$(basename "$file") ($(dirname "$file")) imports $dll, which Windows does not ship"
  done < <(sed -n 's/^[[:space:]]*DLL Name: //p' "$prefix/imports.txt" | tr -d '\r')
done

case_name="till at its message box ends when asked"
# The box stays up until somebody answers it; nobody does here.
(cd "$install_dir" && exec env -u ORV_TILL_NO_DIALOGS timeout 120 "$wine64" "$install_dir/orvane-till.exe") \
  >"$prefix/box.out" 2>&1 &
box_till=$!
box_shown=false
for _ in $(seq 1 300); do
  log=$(till_log)
  if [[ -n $log ]] && has_line "$log" 'the WebView2 runtime is not available'; then
    box_shown=true
    break
  fi
  sleep 0.1
done
$box_shown || fail "the till did not come to its message about the missing runtime"
sleep 1
kill -0 "$box_till" 2>/dev/null || fail "the till did not wait at its message box"
started=$SECONDS
run_installer "$setup" /S
[[ $status -eq 0 ]] || fail "the installer ended with status $status over a till at its message box"
((SECONDS - started < 15)) || fail "the installer took $((SECONDS - started)) s: it waited for the till"
wait "$box_till"
box_status=$?
[[ $box_status -ne 124 ]] || fail "the till at its message box did not end"
expect_in "$(till_log)" 'the installer asked the program to end$'
no_process_left

case_name="till does not end"
# Marks of the install that must stay as they are.
printf 'the build installed before' >"$prefix/before.exe"
cp "$prefix/before.exe" "$install_dir/orvane-till.exe"
timeout 60 "$wine64" reg add "$uninstall_key" /v DisplayVersion /d 0.0.1-before /f >/dev/null 2>&1
start_helper silent 120
started=$SECONDS
run_installer "$setup" /S
[[ $status -ne 0 ]] || fail "the installer ended with status 0 over a till that did not end"
((SECONDS - started < 120)) || fail "the installer waited for the till without a bound"
cmp -s "$prefix/before.exe" "$install_dir/orvane-till.exe" ||
  fail "the program file was replaced while the till was still running"
uninstall_entry >"$prefix/entry.txt"
expect_in "$prefix/entry.txt" "DisplayVersion +REG_SZ +0\.0\.1-before$"
kill "$helper_pid" 2>/dev/null
wait "$helper_pid" 2>/dev/null
"$wineserver" -k >/dev/null 2>&1
"$wineserver" -w >/dev/null 2>&1

case_name="uninstall"
run_installer "$setup" /S
[[ $status -eq 0 ]] || fail "reinstalling ended with status $status"
settings_dir=$(user_folder Roaming)/com.orvane.till
mkdir -p "$settings_dir"
printf '{}' >"$settings_dir/till-settings.json"
timeout 60 "$wine64" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' \
  /v 'Orvane Till' /d "\"$(win_path "$install_dir")\\orvane-till.exe\"" /f >/dev/null 2>&1
run_installer "$install_dir/uninstall.exe" /S
[[ $status -eq 0 ]] || fail "the uninstaller ended with status $status"
# The uninstaller runs on from a copy in the temporary folder: wait for it.
no_process_left
[[ ! -e $install_dir ]] || fail "the program folder is still there: $(ls "$install_dir")"
[[ ! -e $start_menu_entry ]] || fail "the Start menu entry is still there"
uninstall_entry >/dev/null && fail "the uninstall entry is still there"
timeout 60 "$wine64" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' \
  /v 'Orvane Till' >/dev/null 2>&1 && fail "the start with Windows entry is still there"
[[ -f $settings_dir/till-settings.json ]] || fail "the till's settings were removed"

report_checks "the installer installs, ends a running till first or refuses, and uninstalls"
