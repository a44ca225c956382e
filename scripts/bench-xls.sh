#!/usr/bin/env bash
# The .xls load side by side with python3-xlrd on the same 1,000,000-cell
# file (62,500 rows of 10 number and 6 text columns, written by ssconvert from
# a generated CSV): bench_xls and xlrd's open_workbook, each in a fresh
# process, three rounds alternating. Prints each round and the medians.
#   BUILD_DIR   release build folder (build-bench)
#   SHAPE       values (default), or formulas: 4 of the 10 number columns
#               are formulas (250,000 of them)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
rounds=${ROUNDS:-3}
work=${XLS_BENCH_DIR:-$(mktemp -d)}
command -v ssconvert >/dev/null || { echo "ssconvert (gnumeric) is needed" >&2; exit 1; }

if [ ! -x "$build/bench/bench_xls" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target bench_xls >/dev/null
fi

shape=${SHAPE:-values}
file="$work/million-$shape.xls"
if [ ! -f "$file" ]; then
  /usr/bin/python3 - "$work/million-$shape.csv" "$shape" <<'PY'
import csv, sys
formulas = sys.argv[2] == "formulas"
with open(sys.argv[1], "w", newline="") as out:
    w = csv.writer(out)
    w.writerow(["n%d" % i for i in range(10)] + ["t%d" % i for i in range(6)])
    for r in range(62499):
        numbers = [r * 10 + c + (c % 3) * 0.25 for c in range(10)]
        if formulas:
            n = r + 2
            numbers[6:] = ["=A%d*2+B%d" % (n, n), "=SUM(A%d:F%d)" % (n, n), "=IF(C%d>D%d,C%d,D%d)" % (n, n, n, n),
                           "=ROUND(E%d/3,2)" % n]
        w.writerow(numbers + ["text %d-%d" % (r % 5000, c) for c in range(6)])
PY
  ssconvert "$work/million-$shape.csv" "$file" >/dev/null 2>&1
fi
if [ "$shape" = formulas ]; then
  variable=BRINDLE_XLS_FORMULA_BENCH_FILE filter=BM_LoadMillionCellsWithFormulas
else
  variable=BRINDLE_XLS_BENCH_FILE filter='BM_LoadMillionCells$'
fi

ours=()
peer=()
for round in $(seq 1 "$rounds"); do
  ms=$(env "$variable=$file" "$build/bench/bench_xls" --benchmark_filter="$filter" --benchmark_format=json |
       /usr/bin/python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print("%.0f %.0f %.2f" % (b["real_time"], b["peak_growth_MB"], b["peak_over_kept"]))')
  xl=$(/usr/bin/python3 - "$file" <<'PY'
import resource, sys, time, xlrd
start = time.perf_counter()
xlrd.open_workbook(sys.argv[1])
elapsed = (time.perf_counter() - start) * 1000
print("%.0f %.0f" % (elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024))
PY
)
  echo "round $round: ours ${ms% * *} ms (peak growth / kept: ${ms##* }), xlrd ${xl% *} ms (peak ${xl#* } MB)"
  ours+=("${ms%% *}")
  peer+=("${xl% *}")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
o=$(median "${ours[@]}")
p=$(median "${peer[@]}")
echo "median: ours $o ms, xlrd $p ms, xlrd/ours $(/usr/bin/python3 -c "print('%.1f' % ($p / max($o, 1)))")"
