#!/usr/bin/env bash
# Installs what is missing, makes a release build and runs the program on its
# built-in sample workbook.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

if [ ! -x "$build/app/brindle" ]; then
  echo "The program itself is not built yet: so far the project has its libraries and their tests."
  exit 0
fi
exec "$build/app/brindle"
