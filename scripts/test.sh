#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${BUILD_DIR:-build/test}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)

# -O1 without debug information keeps the sanitizer build quick to compile
# (stack traces still name functions); unity batches and precompiled headers
# cut the cost of the shared headers; test code itself is not optimised. Benchmarks build in scripts/bench.sh.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DBRINDLE_SANITIZE=ON -DBRINDLE_WERROR=$werror -DBRINDLE_TESTS=ON -DBRINDLE_BENCH=OFF \
  -DBRINDLE_UNITY=ON -DBRINDLE_PCH=ON -DBRINDLE_TESTS_O0=ON "${launcher[@]}"
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300
