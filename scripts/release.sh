#!/usr/bin/env bash
# Makes a release of the Windows till: the installer, its minisign signature
# and the update manifest latest.json that installed tills read.
#
#   scripts/release.sh [options] VERSION NOTES KEYFILE BASE_URL [OUTDIR]
#
#   VERSION   the release's semantic version, e.g. 1.4.0
#   NOTES     the release notes shown in the till's menu
#   KEYFILE   the minisign secret key (kept outside the repository; minisign
#             asks for its password)
#   BASE_URL  the https address the installer and latest.json are downloaded
#             from, without the file name (the storage host's till-windows
#             folder). The program is built to read its updates from
#             BASE_URL/latest.json.
#   OUTDIR    where the three files go (default out/release-VERSION)
#
# Options:
#   --public-key FILE   the minisign public key (default: KEYFILE with .key
#                       replaced by .pub). It is built into the program, and
#                       the signature is checked against it before anything
#                       is written.
#   --from-build DIR    for tests: package the program of an existing Windows
#                       build folder (e.g. build-win) instead of building it;
#                       it must have been built as VERSION, with
#                       BASE_URL/latest.json as its manifest address
#   --allow-loopback-http
#                       for tests: BASE_URL may be http://127.0.0.1[:port]/...
#
# Without --from-build the program is built in build-release-win with the
# release settings: this version and the update public key.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

usage="usage: scripts/release.sh [--public-key FILE] [--from-build DIR] [--allow-loopback-http] VERSION NOTES KEYFILE BASE_URL [OUTDIR]"
die() {
  echo "release: $*" >&2
  exit 2
}

public_key=
from_build=
loopback_http=false
positional=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --public-key)
      [[ $# -ge 2 ]] || die "--public-key needs a file"
      public_key=$2
      shift 2
      ;;
    --from-build)
      [[ $# -ge 2 ]] || die "--from-build needs a Windows build folder"
      from_build=$2
      shift 2
      ;;
    --allow-loopback-http)
      loopback_http=true
      shift
      ;;
    --help | -h)
      echo "$usage"
      exit 0
      ;;
    --)
      shift
      positional+=("$@")
      break
      ;;
    -*) die "unknown option $1 ($usage)" ;;
    *)
      positional+=("$1")
      shift
      ;;
  esac
done
[[ ${#positional[@]} -ge 4 && ${#positional[@]} -le 5 ]] || die "$usage"
version=${positional[0]}
notes=${positional[1]}
key_file=${positional[2]}
base_url=${positional[3]}
out_dir=${positional[4]:-$source_dir/out/release-$version}

# The version: a semantic version, as the till compares them.
number='(0|[1-9][0-9]*)'
identifier='(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)'
semver="^$number\\.$number\\.$number(-$identifier(\\.$identifier)*)?(\\+[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*)?\$"
[[ -n $version ]] || die "no version given ($usage)"
[[ $version =~ $semver ]] || die "\"$version\" is not a semantic version (major.minor.patch, e.g. 1.4.0)"
(( ${#version} <= 64 )) || die "the version is longer than 64 characters, more than a till takes"

[[ -n ${notes//[[:space:]]/} ]] || die "no release notes given: say in a sentence what changed"
(( $(printf %s "$notes" | wc -c) <= 4096 )) ||
  die "the release notes are longer than 4096 bytes, more than a till takes: keep them to a few sentences"

[[ -n $key_file ]] || die "no secret key file given"
[[ -f $key_file && -r $key_file ]] || die "the secret key file $key_file does not exist or cannot be read"
if [[ -z $public_key ]]; then
  if [[ $key_file == *.key ]]; then
    public_key=${key_file%.key}.pub
  else
    public_key=$key_file.pub
  fi
fi
[[ -f $public_key && -r $public_key ]] ||
  die "the public key file $public_key does not exist (name it with --public-key)"

# The download address: https, or plain http to this machine's loopback for tests.
base_url=${base_url%/}
url_rest='[^[:space:]?#]*'
if [[ $base_url =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?(/$url_rest)?$ ]]; then
  :
elif [[ $base_url =~ ^http://127\.0\.0\.1(:[0-9]+)?(/$url_rest)?$ ]]; then
  $loopback_http || die "the base URL must be https (plain http only with --allow-loopback-http, for tests on 127.0.0.1)"
else
  die "the base URL \"$base_url\" is not an https address without query or fragment"
fi

for tool in minisign cmake python3 base64; do
  command -v "$tool" >/dev/null || die "$tool is not installed (scripts/deps.sh installs it)"
done

# Installed tills read their updates from the manifest address built into
# them: this release's latest.json, next to its installer.
manifest_url=$base_url/latest.json

# What a Windows build folder's program was built with, from the settings
# file the build writes: setting NAME, or nothing.
build_setting() {
  sed -n "s/^set($1 \\[==\\[\\(.*\\)\\]==\\])\$/\\1/p" "$settings"
}
# Refuses a program that would not find this release, or that would take
# this release for an update of itself over and over.
check_built_program() {
  [[ -f $settings ]] || die "$build_dir has no Windows program to package (no $settings)"
  local built_version built_manifest
  built_version=$(build_setting BUILD_VERSION)
  built_manifest=$(build_setting UPDATE_ENDPOINT)
  [[ $built_version == "$version" ]] ||
    die "the program in $build_dir is version ${built_version:-(none)}, not $version: a till would install it as $version and then find $version newer than itself again and again; build it as $version"
  [[ $built_manifest == "$manifest_url" ]] ||
    die "the program in $build_dir reads its updates from ${built_manifest:-(no address)}, not from this release's $manifest_url: tills would never find it; build it with that address"
}

# The program: built for this release, or taken from a build folder (tests).
if [[ -n $from_build ]]; then
  build_dir=$(cd "$from_build" 2>/dev/null && pwd) || die "no build folder $from_build"
  settings=$build_dir/installer/windows/installer_settings.cmake
  check_built_program
else
  "$source_dir/scripts/deps.sh"
  build_dir=$source_dir/build-release-win
  settings=$build_dir/installer/windows/installer_settings.cmake
  cmake --preset windows -S "$source_dir" -B "$build_dir" \
    -DORV_VERSION="$version" \
    -DORV_UPDATE_ENDPOINT="$manifest_url" \
    -DORV_RELEASE=ON \
    -DORV_UPDATE_PUBKEY="$(base64 -w0 "$public_key")" \
    -DORV_BUILD_TESTS=OFF \
    -DORV_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_C_FLAGS_RELEASE=-O2 >/dev/null
  # The configured settings, before minutes of building.
  check_built_program
  cmake --build "$build_dir" --target orvane-till -j "$(nproc)"
fi

mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
installer_name=orvane-till-$version-x64-setup.exe
installer=$out_dir/$installer_name
signature=$installer.minisig
manifest=$out_dir/latest.json
rm -f "$installer" "$signature" "$manifest"

cmake -DSETTINGS="$settings" -DVERSION="$version" -DOUTFILE="$installer" \
  -P "$source_dir/installer/windows/make_installer.cmake"

# The trusted comment is signed too: it names what was signed.
minisign -S -s "$key_file" -m "$installer" -x "$signature" \
  -t "Orvane Till $version, file:$installer_name"
if ! minisign -V -q -p "$public_key" -m "$installer" -x "$signature"; then
  rm -f "$installer" "$signature"
  die "the signature does not verify with $public_key: the secret and public key files are not a pair"
fi

python3 - "$version" "$notes" "$base_url" "$installer_name" "$signature" "$manifest" <<'EOF'
import base64, datetime, json, sys, urllib.parse

version, notes, base_url, installer_name, signature_path, manifest_path = sys.argv[1:]
with open(signature_path, "rb") as signature_file:
    signature = base64.b64encode(signature_file.read()).decode("ascii")
entry = {"url": base_url + "/" + urllib.parse.quote(installer_name), "signature": signature}
manifest = {
    "version": version,
    "notes": notes,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {"windows-x86_64-nsis": entry, "windows-x86_64": entry},
}
with open(manifest_path, "w", encoding="utf-8") as manifest_file:
    json.dump(manifest, manifest_file, ensure_ascii=False, indent=2)
    manifest_file.write("\n")
EOF

cat <<EOF
Release $version made in $out_dir:
  $installer_name
  $installer_name.minisig
  latest.json
Upload the installer and latest.json to $base_url/ (latest.json last).
EOF
