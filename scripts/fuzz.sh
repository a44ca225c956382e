#!/usr/bin/env bash
# Builds every fuzz target with libFuzzer (clang, with the sanitizers) and
# runs each for the given seconds (60 by default), one after another, from
# its committed corpus folder: inputs that reach new code are added to that
# folder for review and commit. A crash stops the run and leaves the input
# beside the build as crash-*; commit it under fuzz/crashes/<target>/ of its
# library once fixed, so that every test run replays it.
#   scripts/fuzz.sh [seconds] [target-name-filter]
#   BUILD_DIR  build folder (build/fuzz)
#   FUZZ_RSS_MB  memory limit of each run in MB (2048)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
filter=${2:-}
bash scripts/install-deps.sh

build=${BUILD_DIR:-build/fuzz}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g" -DBRINDLE_FUZZ=ON -DBRINDLE_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
while IFS='|' read -r name binary corpus; do
  [ -n "$name" ] || continue
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  echo "== $name: ${seconds}s from $corpus"
  "$binary" "$corpus" -max_total_time="$seconds" -rss_limit_mb="${FUZZ_RSS_MB:-2048}" \
    -timeout=10 -artifact_prefix="$build/crash-$name-" -print_final_stats=1
done <"$build/fuzz-targets.txt"
