#!/usr/bin/env bash
# Builds the till and starts it. Another site: ORV_SITE_URL=https://my.till.example/ scripts/run.sh
# The build is the run preset of CMakePresets.json (folder build).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
args=()
[[ -n ${ORV_SITE_URL:-} ]] && args+=("-DORV_SITE_URL=$ORV_SITE_URL")
cmake --preset run "${args[@]}" >/dev/null
cmake --build --preset run -j "$(nproc)"

# Qt WebEngine refuses to run as root without its sandbox switched off.
[[ $(id -u) -eq 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
# Without a display the till still starts, drawing off screen.
[[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]] && export QT_QPA_PLATFORM=offscreen
exec build/src/host/qt/orvane-till
