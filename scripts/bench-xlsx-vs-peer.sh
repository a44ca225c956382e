#!/usr/bin/env bash
# The million-cell xlsx package loaded and saved through our storage, beside
# SheetJS (npm "xlsx", in a temporary folder) reading and writing the same
# file: each step in a fresh process, wall time and maximum resident size
# from GNU time, three rounds, medians and ratios printed.
#   BUILD_DIR   release build folder (build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
rounds=${ROUNDS:-3}
command -v node >/dev/null && command -v npm >/dev/null || {
  echo "node and npm are needed for the peer side" >&2
  exit 1
}
[ -x /usr/bin/time ] || apt-get install -y -qq time >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target bench_xlsx_sheet_cells >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm init -y >/dev/null && npm install --silent --no-audit --no-fund xlsx >/dev/null)
cat >"$work/peer.js" <<'EOF'
const XLSX = require('xlsx');
const [step, source, target] = process.argv.slice(2);
const wb = XLSX.readFile(source);
if (step === 'save') XLSX.writeFile(wb, target);
EOF
bench="$build/bench/bench_xlsx_sheet_cells"
"$bench" make "$work/cells.xlsx"

measure() { # label, command...: appends "label seconds kilobytes"
  local label=$1
  shift
  /usr/bin/time -f "$label %e %M" -a -o "$work/times" "$@" >/dev/null
}
for round in $(seq 1 "$rounds"); do
  measure ours-load "$bench" load "$work/cells.xlsx"
  measure peer-load node "$work/peer.js" load "$work/cells.xlsx"
  measure ours-save "$bench" save "$work/cells.xlsx" "$work/ours.xlsx"
  measure peer-save node "$work/peer.js" save "$work/cells.xlsx" "$work/peer.xlsx"
done

python3 - "$work/times" <<'EOF'
import sys, statistics
rows = {}
for line in open(sys.argv[1]):
    label, seconds, kb = line.split()
    rows.setdefault(label, []).append((float(seconds), int(kb)))
def med(label, i):
    return statistics.median(r[i] for r in rows[label])
print('| step | time ours / peer | peak memory ours / peer |')
print('|---|---|---|')
for step in ('load', 'save'):
    ot, pt = med('ours-' + step, 0), med('peer-' + step, 0)
    om, pm = med('ours-' + step, 1) / 1024, med('peer-' + step, 1) / 1024
    print(f'| {step} | {ot:.2f} s / {pt:.2f} s ({ot / pt:.3f}) | {om:.0f} MiB / {pm:.0f} MiB ({om / pm:.3f}) |')
EOF
