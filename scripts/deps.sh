#!/usr/bin/env bash
# Installs what building and testing need, when it is missing: Debian packages
# (as root, through apt-get), the npm packages of package.json and the NuGet
# packages the Windows program is built with. Quiet and safe to run again.
#
#   scripts/deps.sh          what the builds and tests need
#   scripts/deps.sh --fuzz   that and clang, for the libFuzzer builds
#
# It also builds libsodium for the Windows program from Debian's own source
# package (static, with MinGW-w64) into build-deps/libsodium-mingw/.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz=false
for arg in "$@"; do
  case $arg in
    --fuzz) fuzz=true ;;
    *) echo "usage: scripts/deps.sh [--fuzz]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config python3 git
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-webengine-dev-tools
  libqt6webenginecore6-bin libgl-dev libxss-dev xvfb
  nlohmann-json3-dev libspdlog-dev libfmt-dev libasio-dev libicu-dev
  libcurl4-openssl-dev libsodium-dev unicode-data
  googletest libgtest-dev libgmock-dev libxcb1-dev
  g++-mingw-w64-x86-64-posix wine64
  autoconf automake libtool dpkg-dev
  minisign chromium
  iproute2 util-linux xdg-utils dbus curl ca-certificates
  ccache
  nsis lintian
  cups libcups2-dev
  python3-dbus python3-gi
)

# Only fuzzing compiles with clang; the test builds use GCC.
if [[ $fuzz == true ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Node.js may come from elsewhere than Debian (with its own npm): ask for
# Debian's packages only when the commands are missing.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing Debian packages: ${missing[*]}" >&2
    echo "run this script as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt_options=()
  # A CI machine is thrown away after the run: dpkg need not sync each file
  # to disk, which saves minutes of the install.
  if [[ ${CI:-} == true ]]; then
    apt_options+=(-o Dpkg::Options::=--force-unsafe-io)
  fi
  apt-get install -y -qq --no-install-recommends "${apt_options[@]}" "${missing[@]}" >/dev/null
fi

if [[ -f package.json ]]; then
  stamp=node_modules/.orv-installed
  if [[ ! -f $stamp || package.json -nt $stamp || ( -f package-lock.json && package-lock.json -nt $stamp ) ]]; then
    echo "installing npm packages"
    if [[ -f package-lock.json ]]; then
      npm ci --no-audit --no-fund --loglevel=error
    else
      npm install --no-audit --no-fund --loglevel=error
    fi
    touch "$stamp"
  fi
fi

# The Windows program's NuGet package (the WebView2 SDK), restored by dotnet
# at the version pinned in scripts/windows/windows_packages.csproj into
# build-deps/nuget/packages/.
# Without dotnet the Windows program is skipped; everything else still builds.
nuget_dir=build-deps/nuget
nuget_project=scripts/windows/windows_packages.csproj
nuget_stamp=$nuget_dir/packages/.orv-restored
if [[ ! -f $nuget_stamp || $nuget_project -nt $nuget_stamp ]]; then
  if command -v dotnet >/dev/null 2>&1; then
    echo "fetching the Windows program's NuGet packages"
    mkdir -p "$nuget_dir/project"
    cp "$nuget_project" "$nuget_dir/project/"
    if DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
         dotnet restore "$nuget_dir/project/$(basename "$nuget_project")" \
         --packages "$PWD/$nuget_dir/packages" --verbosity quiet; then
      touch "$nuget_stamp"
    else
      echo "the NuGet packages could not be fetched (above): the Windows program" \
           "(orvane-till.exe) is skipped until a later run fetches them" >&2
    fi
  else
    echo "dotnet is not installed: the WebView2 SDK cannot be fetched, so the Windows" \
         "program (orvane-till.exe) is skipped; everything else builds and is tested" >&2
  fi
fi

# libsodium for the Windows program, linked into it statically: built with
# MinGW-w64 from Debian's source package of the libsodium-dev installed here
# (the same version as the Linux build's), so the program needs no DLL and no
# Visual C++ runtime. apt fetches the source with a private configuration (a
# deb-src list, its own lists and cache in build-deps/apt/): the system's
# lists stay as they are. A build of the same source version is kept.
sodium_dir=$PWD/build-deps/libsodium-mingw
sodium_stamp=$sodium_dir/.orv-source-version
sodium_version=$(dpkg-query -W -f='${source:Version}' libsodium-dev)
if [[ ! -f $sodium_dir/lib/libsodium.a || ! -f $sodium_stamp ||
      $(cat "$sodium_stamp") != "$sodium_version" ]]; then
  echo "building libsodium $sodium_version for Windows (MinGW-w64, static)"
  apt_dir=$PWD/build-deps/apt
  rm -rf "$apt_dir" build-deps/libsodium-source "$sodium_dir"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" build-deps/libsodium-source
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
LIST
  # APT::Sandbox::User: the download folder is root's own, not apt's user's.
  apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
               -o APT::Sandbox::User=root)
  sodium_log=$PWD/build-deps/libsodium-build.log
  # One chain of &&: errexit does not hold inside a tested subshell.
  if ! (
    apt-get "${apt_private[@]}" update &&
    cd build-deps/libsodium-source &&
    apt-get "${apt_private[@]}" source "libsodium=$sodium_version" &&
    cd libsodium-*/ &&
    ./autogen.sh -s &&
    ./configure --host=x86_64-w64-mingw32 --disable-shared --enable-static --enable-minimal \
      --prefix="$sodium_dir" &&
    make -j 4 &&
    make install
  ) >"$sodium_log" 2>&1; then
    tail -n 30 "$sodium_log" >&2
    echo "libsodium for Windows could not be built (above; all of it in $sodium_log)" >&2
    exit 1
  fi
  echo "$sodium_version" >"$sodium_stamp"
  rm -rf build-deps/libsodium-source "$apt_dir" "$sodium_log"
fi
