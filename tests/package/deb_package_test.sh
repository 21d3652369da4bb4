#!/usr/bin/env bash
# The Linux package from end to end, on this machine: builds the .deb from the
# build folder with cpack, checks it with lintian, installs it with apt-get,
# starts the installed /usr/bin/orvane-till off screen until its log holds the
# start line, ends it, purges the package and checks that /usr holds nothing
# more than before.
#   deb_package_test.sh <cpack> <build folder>
# The build's settings come in ORV_PRODUCT_NAME, ORV_VERSION, ORV_APP_ID and
# ORV_SITE_URL.
#
# Building and lintian need no root; installing does (skipped without it).
# The install puts the machine back as it found it, also when a step fails;
# should a run be killed before that (a test time-out), its record in $state
# tells the next run to finish the clean-up first. Runs from other build
# folders wait for each other. The package is installed only when the machine
# already has everything it depends on, so removing it leaves the other
# packages as they were; a till that is already installed here is left alone
# (skipped).
set -euo pipefail

cpack=$1
build=$2
: "${ORV_PRODUCT_NAME:?}" "${ORV_VERSION:?}" "${ORV_APP_ID:?}" "${ORV_SITE_URL:?}"
package=orvane-till
program=/usr/bin/orvane-till
# Root's own folders: nobody else can plant a link at these names.
state=/var/lib/orvane-till-package-test
lock=/run/lock/orvane-till-package-test.lock
export DEBIAN_FRONTEND=noninteractive
apt_options=(-y -q -o DPkg::Lock::Timeout=300 -o Dpkg::Use-Pty=0 --no-install-recommends)

skip() { echo "skipped: $*" >&2; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "== $(date +%T) $*"; }

for tool in apt-get dpkg dpkg-deb dpkg-query lintian unshare flock timeout; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
[[ -f $build/CPackConfig.cmake ]] || fail "$build/CPackConfig.cmake is missing: the build has no package settings"

installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$'; }
known() { dpkg-query -W "$package" >/dev/null 2>&1; }

# Process ids of the programs a run started: they carry its home folder in
# their environment (the web engine's helpers inherit it).
processes_of() {
  local home=$1 entry
  for entry in /proc/[0-9]*; do
    if tr '\0' '\n' 2>/dev/null <"$entry/environ" | grep -qxF "HOME=$home"; then echo "${entry#/proc/}"; fi
  done
}

# Puts the machine back: ends what the run started, purges the package and
# removes the run's files. Safe to call at any point, and again.
restore() {
  local work pid
  work=$(cat "$state/work" 2>/dev/null || true)
  if [[ -n $work ]]; then
    for pid in $(processes_of "$work/home"); do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf -- "$work"
  fi
  if known; then
    apt-get purge "${apt_options[@]}" "$package" >/dev/null || echo "could not purge $package" >&2
  fi
  rm -rf -- "$state"
}

work=$(mktemp -d /tmp/orvane-till-package-test.XXXXXX)
chmod 0755 "$work"   # apt's download user reads the .deb from here
trap 'status=$?; trap - EXIT; rm -rf -- "$work"; exit $status' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step "building the package from $build"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not build the package"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == "${package}_${ORV_VERSION}_${arch}.deb" ]] ||
  fail "the package is named $(basename "$deb"), not ${package}_${ORV_VERSION}_${arch}.deb"
dpkg-deb --info "$deb"

step "checking what the package says about itself"
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == "$package" ]] || fail "Package is $(field Package)"
[[ $(field Version) == "$ORV_VERSION" ]] || fail "Version is $(field Version), the build is $ORV_VERSION"
depends=$(field Depends)
# Worked out from the program's links: the Qt libraries, the web engine's
# helper process (QtWebEngineProcess) and the C library among them; and the
# CUPS client library, which the program loads itself.
for needed in libqt6webenginecore6 libqt6webenginewidgets6 libqt6core6 libc6 libqt6webenginecore6-bin libcups2; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

step "lintian"
# Errors and warnings fail the test. The informational tags are shown; on
# Debian 12 they are: hardening-no-bindnow and hardening-no-fortify-functions
# (the build's own compiler flags, Debian's defaults give PIE and RELRO only),
# binary-has-unneeded-section .comment (cpack's strip keeps the compiler's
# note) and at times spelling-error-in-binary on bytes of machine code.
lintian --display-info --fail-on error,warning "$deb" || fail "lintian found errors or warnings (above)"

[[ $(id -u) -eq 0 ]] || skip "the package built and passed lintian; installing it into the machine needs root"
exec {lock_fd}>"$lock"
flock -w 900 "$lock_fd" || fail "another package test still holds $lock after 15 minutes"

if [[ -d $state ]]; then
  step "an earlier run was interrupted: putting the machine back first"
  restore
fi
if known || [[ -e $program ]]; then
  skip "$package is installed on this machine already (or $program exists); the test installs and removes its own package, so it leaves that one alone"
fi

mkdir -m 0755 "$state"
echo "$work" >"$state/work"
trap 'status=$?; trap - EXIT; restore; exit $status' EXIT

# Every path under /usr except the caches that the system's own triggers
# rebuild when any package adds icons or desktop entries.
usr_listing() {
  find /usr -xdev 2>/dev/null |
    grep -vxE '/usr/share/icons/[^/]+/icon-theme\.cache|/usr/share/applications/mimeinfo\.cache' |
    LC_ALL=C sort
}

step "checking that apt-get would install nothing but $package"
plan=$(apt-get install -s "${apt_options[@]}" "$deb" 2>&1) || { echo "$plan"; fail "apt-get cannot install the package"; }
others=$(grep '^Inst ' <<<"$plan" | grep -v "^Inst $package " || true)
[[ -z $others ]] || fail "the package needs packages this machine lacks (scripts/deps.sh installs them):
$others"

usr_listing >"$state/usr-before"

step "installing with apt-get"
apt-get install "${apt_options[@]}" "$deb"
installed || fail "dpkg does not list $package as installed"
[[ $(dpkg-query -W -f='${Version}' "$package") == "$ORV_VERSION" ]] || fail "the installed version is not $ORV_VERSION"
files=$(dpkg -L "$package")
helper=/usr/libexec/orvane-till/orvane-till-fetch
for path in "$program" \
            "$helper" \
            "/usr/share/applications/$ORV_APP_ID.desktop" \
            "/usr/share/icons/hicolor/128x128/apps/$ORV_APP_ID.png" \
            /usr/share/man/man1/orvane-till.1.gz \
            "/usr/share/doc/$package/copyright" \
            "/usr/share/doc/$package/changelog.gz"; do
  grep -qxF "$path" <<<"$files" || fail "the package does not hold $path"
  [[ -f $path ]] || fail "$path is not there after installing"
done
[[ -x $program ]] || fail "$program is not executable"
[[ -x $helper ]] || fail "$helper is not executable"
# The updater's download helper runs with the installed libraries and
# answers a request: here, the failure to reach a loopback port nobody uses.
request='{"kind":"get","url":"http://127.0.0.1:9/latest.json","headers":[],"max_bytes":1024,"path":"",'
request+='"limits":{"connect_s":5,"stall_s":5,"stall_bytes_per_s":1,"get_s":5,"download_s":5}}'
answer=$(printf '%s' "$request" | timeout 30 "$helper") || fail "$helper failed: $answer"
grep -q '^{"error":"' <<<"$answer" || fail "$helper did not answer with the transfer's failure: $answer"
# Start with the computer stays the manager's choice: no entry of the package's own.
if grep -E '^/etc(/|$)' <<<"$files" | grep -v '^/etc$'; then fail "the package installs files under /etc (above)"; fi
grep -qxF "Exec=orvane-till" "/usr/share/applications/$ORV_APP_ID.desktop" ||
  fail "the desktop entry does not start orvane-till"
grep -qxF "Icon=$ORV_APP_ID" "/usr/share/applications/$ORV_APP_ID.desktop" ||
  fail "the desktop entry does not name the icon $ORV_APP_ID"

step "starting $program off screen"
home=$work/home
mkdir -m 0700 "$home"
# A clean environment: the till's folders all in the temporary home, and a
# network namespace of its own, so its site and update checks reach nothing.
# timeout makes sure the till and its engine processes end even if this
# script is killed.
timeout --kill-after=5 120 unshare --net -- env -i \
  HOME="$home" XDG_RUNTIME_DIR="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
  "$program" >"$work/till.out" 2>&1 &
till=$!

log=$home/.local/share/$ORV_APP_ID/logs/till.log
autostart=$home/.config/autostart/$ORV_APP_ID.desktop
site=${ORV_SITE_URL//./\\.}
start_line="^\[[0-9]{4}-[0-9]{2}-[0-9]{2}\]\[[0-9]{2}:[0-9]{2}:[0-9]{2}\]\[INFO\]\[orv_till_lib\] ${ORV_PRODUCT_NAME} ${ORV_VERSION//./\\.} on .+ \(.+\), site ${site}$"
# Waits up to 60 s for a condition while the till runs.
wait_for() {
  local what=$1; shift
  for _ in $(seq 1 300); do
    "$@" && return 0
    kill -0 "$till" 2>/dev/null || { cat "$work/till.out"; fail "the till ended before $what"; }
    sleep 0.2
  done
  cat "$work/till.out"
  fail "no $what within 60 s"
}
wait_for "start line in $log" grep -qsE "$start_line" "$log"
grep -E "$start_line" "$log"
# A new till starts with the computer: the installed program registers
# itself, in the user's own autostart folder.
wait_for "autostart entry at $autostart" grep -qsxF "Exec=\"$program\"" "$autostart"

step "ending the till"
kill -TERM "$till"
wait "$till" || true
for _ in $(seq 1 50); do
  [[ -z $(processes_of "$home") ]] && break
  sleep 0.2
done
left=$(processes_of "$home")
[[ -z $left ]] || fail "processes of the till are still running after it ended: $left"

step "purging the package"
apt-get purge "${apt_options[@]}" "$package"
! known || fail "dpkg still knows $package after the purge"
[[ ! -e $program ]] || fail "$program is still there"
added=$(usr_listing | LC_ALL=C comm -13 "$state/usr-before" -)
[[ -z $added ]] || fail "files left in /usr after the purge:
$added"
echo "the package built, passed lintian, installed, started and went away without a trace"
