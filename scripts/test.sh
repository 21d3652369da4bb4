#!/usr/bin/env bash
# Builds everything and runs every test: installs what is missing, builds the
# Linux program and tests, cross-builds the Windows test binary, then one
# ctest run over all of it (unit, integration, netns, web, e2e, wine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/deps.sh

jobs=$(nproc)
werror=OFF
[[ ${CI:-} == true ]] && werror=ON
# Optimised, without debug information: a third of the compile time of
# -O2 -g on these small machines, and still a realistic program.
build_type=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 -DCMAKE_C_FLAGS_RELEASE=-O1)

# The Windows test binary first: the Linux build's wine test runs it.
cmake -S . -B build-win -G Ninja "${build_type[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DORV_WARNINGS_AS_ERRORS=$werror >/dev/null
cmake --build build-win -j "$jobs"

# The end-to-end tests run the program built with its site URL at their fake
# till site on loopback (the site URL is a build setting), and drive its page
# through the web engine's debugging port, which only this test build opens.
cmake -S . -B build-e2e -G Ninja "${build_type[@]}" \
  -DORV_SITE_URL=http://127.0.0.1:18123/ -DORV_TEST_REMOTE_CONTROL=ON -DORV_BUILD_TESTS=OFF >/dev/null
cmake --build build-e2e -j "$jobs" --target orvane-till

cmake -S . -B build -G Ninja "${build_type[@]}" \
  -DORV_E2E_BINARY="$root/build-e2e/src/host/qt/orvane-till" \
  -DORV_WARNINGS_AS_ERRORS=$werror -DORV_WINDOWS_TEST_DIR="$root/build-win" >/dev/null
cmake --build build -j "$jobs"

# Qt WebEngine refuses to start as root without this; the program never sets it.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$jobs" "$@"
