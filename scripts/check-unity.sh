#!/usr/bin/env bash
# Compiles every library once more in unity batches of another size (0: all
# of a library's files in one batch, which shows every pair that could clash),
# checking syntax and names only (no code is generated, nothing is linked). A file-local name that clashes with one of another file shows
# here as soon as it is written, not when a later change happens to put the
# two files in one batch of the main build.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${UNITY_CHECK_DIR:-build/unity-check}
batch=${1:-5}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O0" \
  -DBRINDLE_SANITIZE=OFF -DBRINDLE_FUZZ=OFF -DBRINDLE_WERROR=ON -DBRINDLE_TESTS=ON -DBRINDLE_BENCH=OFF \
  -DBRINDLE_UNITY=ON -DBRINDLE_UNITY_BATCH="$batch" -DBRINDLE_PCH=OFF "${launcher[@]}" \
  "-DCMAKE_CXX_COMPILE_OBJECT=<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -fsyntax-only <SOURCE> && touch <OBJECT>" \
  "-DCMAKE_CXX_CREATE_STATIC_LIBRARY=touch <TARGET>" \
  "-DCMAKE_CXX_LINK_EXECUTABLE=touch <TARGET>" >/dev/null
# The static libraries, by target name.
targets=$(ninja -C "$build" -t targets all | sed -n 's/^.*\/lib\([^/]*\)\.a: CXX_STATIC_LIBRARY_LINKER.*/\1/p')
# shellcheck disable=SC2086
ninja -C "$build" -k 0 -j "${UNITY_CHECK_JOBS:-$(nproc)}" $targets
echo "unity batches of $batch: every library compiles"
