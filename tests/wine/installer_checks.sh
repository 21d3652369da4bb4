# Sourced (after program_checks.sh) by the tests that run the Windows
# installer under Wine:
#   skip_without_installer <setup.exe>  exits 77 when the Windows build has no
#                                       program or no installer, saying why
#   build_version <setup folder>        the version the build's installer has
#   installer_paths                     sets install_dir, start_menu_entry and
#                                       uninstall_key for the prefix's user
#   run_installer <exe> <switches...>   runs it without dialogs; sets status
#   uninstall_entry                     prints the uninstall entry (reg query);
#                                       fails when there is none
#   till_log                            the till's log file, if it has one
#   wait_for_till_start                 the till wrote its start line (30 s)
#   user_folder Local|Roaming           the user's application data folder
#   win_path <path>                     the Windows form of a prefix path

skip_without_installer() {
  local setup_dir program_note
  setup_dir=$(dirname "$1")
  program_note=$(dirname "$(dirname "$setup_dir")")/src/host/webview2/orvane-till.skipped
  if [[ ! -f $1 ]]; then
    if [[ -f $setup_dir/orvane-till-setup.skipped ]]; then
      echo "skipped: the Windows build has no installer: $(cat "$setup_dir/orvane-till-setup.skipped")"
      exit 77
    fi
    if [[ -f $program_note ]]; then
      echo "skipped: the Windows build has no orvane-till.exe: $(cat "$program_note")"
      exit 77
    fi
    echo "$1 not found (cross-build it with the windows preset first)" >&2
    exit 1
  fi
}

build_version() {
  sed -n 's/^set(BUILD_VERSION \[==\[\(.*\)\]==\])$/\1/p' "$1/installer_settings.cmake"
}

user_folder() {
  local user
  user=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
  echo "$user/AppData/$1"
}

win_path() {
  local relative=${1#"$prefix/drive_c/"}
  echo "C:\\${relative//\//\\}"
}

installer_paths() {
  install_dir="$(user_folder Local)/Programs/Orvane Till"
  start_menu_entry="$(user_folder Roaming)/Microsoft/Windows/Start Menu/Programs/Orvane Till.lnk"
  uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.orvane.till'
}

run_installer() {
  local exe=$1
  shift
  # ORV_TILL_NO_DIALOGS reaches the till the installer starts: it leaves out
  # the message box about the missing runtime that nobody could answer here.
  ORV_TILL_NO_DIALOGS=1 timeout 180 "$wine64" "$exe" "$@" >>"$prefix/installer.out" 2>&1
  status=$?
  [[ $status -eq 124 ]] && fail "$(basename "$exe") did not end within 180 s"
}

uninstall_entry() {
  timeout 60 "$wine64" reg query "$uninstall_key" 2>/dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

till_log() {
  find "$prefix/drive_c/users" -path '*/AppData/Local/*/logs/till.log' 2>/dev/null | head -n1
}

wait_for_till_start() {
  local log
  for _ in $(seq 1 300); do
    log=$(till_log)
    if [[ -n $log ]] && has_line "$log" 'starting on the WebView2 host$'; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}
