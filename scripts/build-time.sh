#!/usr/bin/env bash
# Times the CI configuration from scratch on two cores: a clean clone of the
# given commits (default HEAD), each built and tested exactly as CI does.
# Prints wall and CPU time of the build and of the tests for each commit.
#   scripts/build-time.sh [REV ...]
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
bash scripts/install-deps.sh
[ $# -eq 0 ] && set -- HEAD
cores=${BUILD_TIME_CORES:-0,1}

for rev in "$@"; do
  commit=$(git rev-parse --short "$rev")
  work=$(mktemp -d)
  git clone -q --no-checkout "$repo" "$work/src"
  git -C "$work/src" checkout -q "$commit"
  log="$work/ci.log"
  start=$(date +%s.%N)
  # The commit's own CI entry point, so old and new are built their own way.
  ( cd "$work/src" && CI=true BUILD_DIR="$work/build" \
      /usr/bin/time -f 'cpu %U %S' -o "$work/cpu" taskset -c "$cores" bash scripts/test.sh ) >"$log" 2>&1 \
    || { echo "$rev: CI run failed, see $log"; continue; }
  total=$(echo "$(date +%s.%N) - $start" | bc)
  tests=$(grep -oP 'Total Test time \(real\) =\s*\K[0-9.]+' "$log" | tail -1)
  read -r _ user sys <"$work/cpu"
  printf '%s (%s): build %.0f s, tests %.0f s, total %.0f s wall; %.0f s CPU\n' \
    "$rev" "$commit" "$(echo "$total - $tests" | bc)" "$tests" "$total" \
    "$(echo "$user + $sys" | bc)"
  rm -rf "$work"
done
