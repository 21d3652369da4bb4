#!/usr/bin/env bash
# Fuzzes every target for SECONDS each (default 60), one after another, with
# the libFuzzer build of the "fuzz" preset (configured and built here when
# needed). New inputs a run finds are added to a scratch corpus beside the
# build, never to the seed corpus in the repository; a crash leaves its
# input in build-fuzz/findings/ and stops the script with libFuzzer's failure
# status. Copy a finding into fuzz/<target>/corpus/ once it is fixed, so the
# tests replay it.
#
#   fuzz/run_all.sh 300          # five minutes per target
#   fuzz/run_all.sh 30 json_reader call_arguments
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

# clang and its sanitizer runtimes, which the test builds do not need.
scripts/deps.sh --fuzz

cmake --preset fuzz >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in fuzz/*/; do
    name=$(basename "$dir")
    [[ -f $dir/${name}_fuzz.cpp ]] && targets+=("$name")
  done
fi
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/findings
for name in "${targets[@]}"; do
  scratch=build-fuzz/corpus/$name
  mkdir -p "$scratch"
  echo "== $name: ${seconds}s"
  # The scratch corpus first: libFuzzer writes what it finds to the first folder.
  build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/"$name"- "$scratch" fuzz/"$name"/corpus
done
