#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing, builds the
# Linux program and tests, cross-builds the Windows test binary, then one
# ctest run over all of it (unit, integration, netns, web, e2e, wine, package).
# The build folders and their settings are the presets of CMakePresets.json:
# windows (build-win), e2e (build-e2e) and dev (build); with CI=true, the
# ci variants, which turn warnings into errors. The e2e and Linux builds
# compile the same sources with the same flags, so with ccache (deps.sh
# installs it) the second takes most of its objects from the first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

jobs=$(nproc)
linux=dev
windows=windows
e2e=e2e
if [[ ${CI:-} == true ]]; then
  linux=ci
  windows=windows-ci
  e2e=e2e-ci
fi

# The Windows test binary first: the Linux build's wine test runs it.
cmake --preset "$windows" >/dev/null
cmake --build --preset "$windows" -j "$jobs"

# The end-to-end tests run the program built with its site URL at their fake
# till site on loopback (the site URL is a build setting), and drive its page
# through the web engine's debugging port, which only this test build opens.
cmake --preset "$e2e" >/dev/null
cmake --build --preset "$e2e" -j "$jobs"

cmake --preset "$linux" >/dev/null
cmake --build --preset "$linux" -j "$jobs"

# Qt WebEngine refuses to start as root without this; the program never sets it.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen
# On a failure, the reasons are repeated at the end, where a CI log that
# keeps only its last lines still shows them.
ctest --preset "$linux" -j "$jobs" "$@" || {
  status=$?
  python3 scripts/failure_summary.py build
  exit "$status"
}
