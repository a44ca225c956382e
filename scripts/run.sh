#!/usr/bin/env bash
# Installs what is missing, makes a release build and runs the program on its
# built-in sample workbook.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show the program on; run it as: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi

bash scripts/install-deps.sh

build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target brindle_program
exec "$build/app/brindle"
