#!/usr/bin/env bash
# Installs what is missing, builds everything with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer, and runs the tests: every fuzz
# target replays its corpus and fuzzes for a few seconds beside the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${BUILD_DIR:-build/test}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)

# -O1 without debug information keeps the sanitizer build quick to compile
# (stack traces still name functions); unity batches and precompiled headers
# cut the cost of the shared headers; test code itself is not optimised.
# Each library compiles as one batch of all its files, so a file-local name
# two of its files share fails this build whatever the batching elsewhere. Benchmarks build in scripts/bench.sh.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
# lld links the sanitizer binaries several times faster than the default linker.
linker=()
command -v ld.lld >/dev/null && linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DBRINDLE_SANITIZE=ON -DBRINDLE_FUZZ=ON -DBRINDLE_FUZZ_SECONDS=${BRINDLE_FUZZ_SECONDS:-2} \
  -DBRINDLE_WERROR=$werror -DBRINDLE_TESTS=ON -DBRINDLE_BENCH=OFF \
  -DBRINDLE_UNITY=ON -DBRINDLE_PCH=ON -DBRINDLE_TESTS_O0=ON "${launcher[@]}" "${linker[@]}"
cmake --build "$build" -j "$jobs"

# Each GoogleTest suite is one CTest test named after it: two binaries with a
# suite of the same name would make one shadow the other.
duplicates=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p' | sort | uniq -d)
if [ -n "$duplicates" ]; then
  echo "test suites defined in more than one test binary: $duplicates" >&2
  exit 1
fi

# One display server for the tests that open real windows (label "gui"),
# on a free display number, killed by its PID when the script ends.
display_pid=""
stop_display() { if [ -n "$display_pid" ]; then kill "$display_pid" 2>/dev/null || true; fi; }
trap stop_display EXIT
if command -v Xvfb >/dev/null; then
  for n in $(seq 90 140); do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >/dev/null 2>&1 &
    display_pid=$!
    up=no
    for _ in $(seq 1 50); do
      if DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1; then up=yes; break; fi
      kill -0 "$display_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ "$up" = yes ]; then export DISPLAY=":$n"; break; fi
    stop_display
    display_pid=""
  done
fi
export GSETTINGS_BACKEND=memory

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A fresh build has no record of how long each test takes, so ctest would
# start them in file order and a long one started last would run alone at
# the end; the committed record (from a two-core run) starts the long ones
# first. A record of the build's own earlier runs takes precedence.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -e "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp scripts/test-costs.txt "$costs"
fi
# Tests remove what they make: the run's temporary space is a fresh folder
# of its own, and whatever a test leaves in it fails the run.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brindle-test-run-XXXXXX")
status=0
TMPDIR="$scratch" ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 || status=$?
left=$(ls -A "$scratch")
if [ -n "$left" ]; then
  echo "tests left these in the temporary space:" $left >&2
  status=1
fi
rm -rf "$scratch"
exit "$status"
