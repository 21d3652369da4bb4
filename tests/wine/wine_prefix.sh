# Sourced by the scripts that run Windows programs under Wine: a fresh,
# throw-away prefix, removed again (with every process in it) on exit.
#   start_wine_prefix <wine64 loader>
# sets WINEPREFIX and the Wine settings, and `wineserver` to the server of
# that Wine; it ends the script with status 1 when Wine is missing or the
# prefix cannot be made.

start_wine_prefix() {
  wine64=$1
  if [[ ! -x $wine64 ]]; then
    echo "wine loader not found: $wine64" >&2
    exit 1
  fi
  local wine_dir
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
  # No crash debugger either: a program that crashes ends at once with a
  # failure, instead of waiting in a debugger until its test times out.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

  trap stop_wine_prefix EXIT
  trap 'exit 130' INT TERM

  # Create the prefix up front with a bounded wait, so a stuck first start
  # fails this run instead of hanging it.
  if ! timeout 180 "$wine64" wineboot -i >/dev/null 2>&1; then
    echo "wineboot failed or timed out in $prefix" >&2
    exit 1
  fi
  # Windows without a display: Wine's null graphics driver lets programs
  # make (invisible) top-level windows, as the till's own window is.
  timeout 60 "$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
    >/dev/null 2>&1 || true
  timeout 120 "$wineserver" -w >/dev/null 2>&1 || true
}

stop_wine_prefix() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
