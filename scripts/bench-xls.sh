#!/usr/bin/env bash
# The .xls load side by side with python3-xlrd on the same 1,000,000-cell
# file (62,500 rows of 10 number and 6 text columns, written by ssconvert from
# a generated CSV): bench_xls and xlrd's open_workbook, ROUNDS rounds
# alternating, each reader in a fresh process every round. Prints each round,
# the median first-load figures and the medians and fastest later-load ones.
#   BUILD_DIR   release build folder (build-bench)
#   BASE_DIR    a second release build timed the same way in each round,
#               its processes alternating with BUILD_DIR's (none)
#   ROUNDS      rounds (3)
#   LOADS       later loads of each reader in a round, after its first
#               load (3); ours times them in runs of 3 (bench_xls's
#               iterations), so it takes LOADS runs
#   SHAPE       values (default), or formulas: 4 of the 10 number columns
#               are formulas (250,000 of them), or save: the values book
#               loaded once and saved to a new path, against python3-xlwt
#               writing the same cells; or mixed: 100,000 rows of numbers,
#               texts (distinct and repeated), booleans, dates and formatted
#               blanks on two sheets, written by python3-xlwt; or mixed-save:
#               that book loaded once and saved to a new path; or
#               xlwt-formulas: 62,500 rows of two numbers and 16 formulas
#               of 16 shapes (1,000,000 formulas), written by python3-xlwt
# Every figure is CPU time (user and system), so waits for a core other
# processes share stay out; the file is in the page cache for both readers
# (it is read again every round), so neither figure holds a disk read.
# The system's transparent huge page setting is printed first: ours takes
# huge pages where it may, and without them both its figures grow.
# First load: what a user's single open of the file costs, one load in a
# fresh process, fresh pages from the kernel and all; the median over every
# fresh process. Ours is the benchmark's first_load_cpu_ms of the process's
# first load (the application made before it, untimed), xlrd's the
# process_time around the interpreter's first open_workbook (imports before
# it, untimed). Ours takes one and a half to four times a later load's CPU
# time in it, most of it the kernel clearing the fresh pages the book fills
# (the machine's load moves it most); xlrd's first costs as much as a later
# one or up to a tenth more.
# Later loads: the CPU time of one load in a process that has loaded the
# file already, the median (and fastest) of every timed one over all rounds.
# Ours is the benchmark's CPU time a run (the mean of its 3 loads; the book
# freed between them untimed) with the process's first run left out, xlrd's
# process_time around open_workbook with the last book freed before it,
# untimed: the Book and its sheets refer to each other, so `del` alone
# leaves them to the collector, which would free them inside the next timed
# load. The figure before these was the wall clock of a fresh process's run
# of 3 loads, the first of them cold, and with it the waits for a shared
# core, so one build's figure moved by tens of ms between runs.
# Save shapes: ours the same two figures for a save of the loaded book
# (first_save_cpu_ms and later runs); the peer (xlwt) is one write in a fresh
# interpreter (imports untimed), the same figure in both lines: in the
# later line it is a first write against ours' later ones.
# Peak memory: ours is the resident growth of the first load, xlrd's the
# growth of its process over the interpreter with xlrd imported, both in
# the first (untimed) load.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
base_build=${BASE_DIR:-}
rounds=${ROUNDS:-3}
loads=${LOADS:-3}
work=${XLS_BENCH_DIR:-$(mktemp -d)}
command -v ssconvert >/dev/null || { echo "ssconvert (gnumeric) is needed" >&2; exit 1; }

if [ ! -x "$build/bench/bench_xls" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target bench_xls >/dev/null
fi

shape=${SHAPE:-values}
data=$shape
[ "$shape" = save ] && data=values
[ "$shape" = mixed-save ] && data=mixed
file="$work/million-$data.xls"
[ "$data" = mixed ] && file="$work/mixed-100000-rows.xls"
if [ "$data" = xlwt-formulas ] && [ ! -f "$file" ]; then
  /usr/bin/python3 - "$file" <<'PY'
import sys, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet("formulas")
shapes = ["A{n}*2+B{n}", "SUM(A{n}:B{n})", "IF(A{n}>B{n},A{n},B{n})", "ROUND(B{n}/3,2)",
          "A{n}+1", "B{n}-A{n}", "MAX(A{n},B{n},7)", "A{n}&\"x\"",
          "ABS(A{n}-B{n})", "A{n}*B{n}", "MIN(A{n}:B{n})", "AVERAGE(A{n},B{n})",
          "A{n}/(B{n}+1)", "INT(B{n})", "MOD(A{n},7)", "$A$1+A{n}"]
for r in range(62500):
    row = sheet.row(r)
    row.write(0, r + 1)
    row.write(1, r * 1.5 + 0.25)
    for c, shape in enumerate(shapes):
        row.write(2 + c, xlwt.Formula(shape.format(n=r + 1)))
book.save(sys.argv[1])
PY
fi
# The mixed book, written by xlwt; the script prints its time and peak as
# the save's peer figure.
mixed_writer="$work/write-mixed.py"
cat >"$mixed_writer" <<'PY'
import datetime, resource, sys, time, xlwt
began = time.process_time()
book = xlwt.Workbook()
dates = xlwt.easyxf(num_format_str="yyyy-mm-dd")
shaded = xlwt.easyxf("pattern: pattern solid, fore_colour light_yellow")
start = datetime.date(2000, 1, 1)
# A sheet holds at most 65,536 rows: two sheets of 50,000.
for s in range(2):
    sheet = book.add_sheet("mixed%d" % (s + 1))
    for i in range(50000):
        r = s * 50000 + i
        sheet.write(i, 0, r)
        sheet.write(i, 1, r * 1.5 + 0.25)
        sheet.write(i, 2, "item %d" % r)
        sheet.write(i, 3, "group %d" % (r % 50))
        sheet.write(i, 4, r % 2 == 0)
        sheet.write(i, 5, start + datetime.timedelta(days=r % 9000), dates)
        sheet.write(i, 6, r * 1000003.0 + 0.123)
        sheet.write(i, 7, None, shaded)
book.save(sys.argv[1])
elapsed = (time.process_time() - began) * 1000
print("%.0f %.0f" % (elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024))
PY
[ "$data" = mixed ] && [ ! -f "$file" ] && /usr/bin/python3 "$mixed_writer" "$file" >/dev/null
if [ ! -f "$file" ]; then
  /usr/bin/python3 - "$work/million-$data.csv" "$data" <<'PY'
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
  ssconvert "$work/million-$data.csv" "$file" >/dev/null 2>&1
fi
if [ "$shape" = save ]; then
  variable=BRINDLE_XLS_BENCH_FILE filter=BM_SaveMillionCells
elif [ "$shape" = mixed ]; then
  variable=BRINDLE_XLS_MIXED_BENCH_FILE filter=BM_LoadMixedRows
elif [ "$shape" = mixed-save ]; then
  variable=BRINDLE_XLS_MIXED_BENCH_FILE filter=BM_SaveMixedRows
elif [ "$shape" = formulas ] || [ "$shape" = xlwt-formulas ]; then
  variable=BRINDLE_XLS_FORMULA_BENCH_FILE filter=BM_LoadMillionCellsWithFormulas
else
  variable=BRINDLE_XLS_BENCH_FILE filter='BM_LoadMillionCells/'
fi

# One fresh bench_xls process of build $1 timing $2 runs: the median, the
# first run's peak counters, the CPU time of the fresh process's first load
# (or save; "-" from a build whose benchmark does not report it) and every
# timed run (the first run left out).
ours_load() {
  env "$variable=$file" "$1/bench/bench_xls" --benchmark_filter="$filter" --benchmark_format=json \
      --benchmark_repetitions=$(($2 + 1)) |
    /usr/bin/python3 -c '
import json, statistics, sys
runs = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
first = runs[0]
cold = first.get("first_load_cpu_ms", first.get("first_save_cpu_ms"))
print("%.1f %.0f %.2f %s %s" % (statistics.median(b["cpu_time"] for b in runs[1:]), first.get("peak_growth_MB", 0),
                                first.get("peak_over_kept", 0), "-" if cold is None else "%.1f" % cold,
                                ",".join("%.1f" % b["cpu_time"] for b in runs[1:])))'
}
# A build without the first-load counter gives "-": the statistics take the
# figures there are, and "-" when there are none.
median() { /usr/bin/python3 -c '
import statistics, sys
v = [float(a) for a in sys.argv[1:] if a != "-"]
print("%.1f" % statistics.median(v) if v else "-")' "$@"; }
fastest() { /usr/bin/python3 -c '
import sys
v = [float(a) for a in sys.argv[1:] if a != "-"]
print("%.1f" % min(v) if v else "-")' "$@"; }
ratio() {
  /usr/bin/python3 -c "
import sys
print('-' if '-' in sys.argv[1:] else '%.${3:-1}f' % (float(sys.argv[1]) / max(float(sys.argv[2]), 0.1)))" "$1" "$2"
}
# Ours maps its bulk arrays in huge pages where the system gives them: with
# transparent huge pages off, each small page is a trap of its own and both
# figures of ours grow several times over, so the setting is shown with them.
thp=/sys/kernel/mm/transparent_hugepage
[ "$rounds" -gt 0 ] && [ -r "$thp/enabled" ] &&
  echo "transparent huge pages: $(cat "$thp/enabled"); defrag: $(cat "$thp/defrag" 2>/dev/null)"
what=load peer_name=xlrd
case $shape in *save) what=save peer_name=xlwt ;; esac
ours=() ours_cold=()
peer=() peer_cold=()
base=() base_cold=()
for round in $(seq 1 "$rounds"); do
  if [ -n "$base_build" ]; then
    # The two builds alternate process by process, one timed run each, so
    # that a change in the machine's load falls on both.
    # Each process's first load is a fresh process's: all of them count.
    round_base=() round_ours=() round_base_cold=() round_ours_cold=()
    for _ in $(seq 1 "$loads"); do
      read -r _ _ _ cold run <<<"$(ours_load "$base_build" 1)"
      round_base+=("$run") round_base_cold+=("$cold")
      read -r _ peak over cold run <<<"$(ours_load "$build" 1)"
      round_ours+=("$run") round_ours_cold+=("$cold")
      [ ${#round_ours[@]} = 1 ] && first_counters="$peak $over"
    done
    echo "round $round: base $(median "${round_base[@]}") ms (runs $(IFS=,; echo "${round_base[*]}");" \
         "first loads $(IFS=,; echo "${round_base_cold[*]}"))"
    base+=("${round_base[@]}")
    base_cold+=("${round_base_cold[@]}")
    ms="$(median "${round_ours[@]}") $first_counters $(IFS=,; echo "${round_ours_cold[*]}") $(IFS=,; echo "${round_ours[*]}")"
  else
    ms=$(ours_load "$build" "$loads")
  fi
  if [ "$shape" = mixed-save ]; then
    xl=$(/usr/bin/python3 "$mixed_writer" "$work/xlwt-mixed.xls")
  elif [ "$shape" = save ]; then
    xl=$(/usr/bin/python3 - "$work/xlwt.xls" <<'PY'
import resource, sys, time, xlwt
start = time.process_time()
book = xlwt.Workbook()
sheet = book.add_sheet("million")
for c in range(10):
    sheet.write(0, c, "n%d" % c)
for c in range(6):
    sheet.write(0, 10 + c, "t%d" % c)
for r in range(62499):
    row = sheet.row(r + 1)
    for c in range(10):
        row.write(c, r * 10 + c + (c % 3) * 0.25)
    for c in range(6):
        row.write(10 + c, "text %d-%d" % (r % 5000, c))
book.save(sys.argv[1])
elapsed = (time.process_time() - start) * 1000
print("%.0f %.0f" % (elapsed, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024))
PY
)
  else
  xl=$(/usr/bin/python3 - "$file" "$loads" <<'PY'
import gc, resource, statistics, sys, time, xlrd
peak = lambda: resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
before = peak()
start = time.process_time()
book = xlrd.open_workbook(sys.argv[1])
cold = (time.process_time() - start) * 1000
first_peak = peak()
times = []
for _ in range(int(sys.argv[2])):
    # The Book and its sheets hold each other: the collector frees them.
    del book
    gc.collect()
    start = time.process_time()
    book = xlrd.open_workbook(sys.argv[1])
    times.append((time.process_time() - start) * 1000)
print("%.1f %.0f growth %.0f %.1f %s" % (statistics.median(times), first_peak, first_peak - before, cold,
                                         ",".join("%.1f" % t for t in times)))
PY
)
  fi
  read -r ours_ms ours_peak ours_ratio ours_first ours_all <<<"$ms"
  read -r peer_ms peer_peak _ peer_growth peer_first peer_all <<<"$xl"
  echo "round $round: ours $ours_ms ms (first $ours_first; runs $ours_all; peak growth $ours_peak MB," \
       "peak / kept $ours_ratio), peer $peer_ms ms (${peer_first:+first $peer_first; }${peer_all:+loads $peer_all; }peak" \
       "$peer_peak MB${peer_growth:+, growth $peer_growth MB})"
  ours+=(${ours_all//,/ })
  ours_cold+=(${ours_first//,/ })
  all=${peer_all:-$peer_ms}
  peer+=(${all//,/ })
  peer_cold+=("${peer_first:-$peer_ms}")
done
o=$(median "${ours_cold[@]}")
p=$(median "${peer_cold[@]}")
echo "median first-$what CPU time (one $what in a fresh process): ours $o ms, peer ($peer_name) $p ms, peer/ours $(ratio "$p" "$o")"
if [ -n "$base_build" ]; then
  b=$(median "${base_cold[@]}")
  echo "median first-$what CPU time: base $b ms, peer/base $(ratio "$p" "$b"), ours/base $(ratio "$o" "$b" 3)"
fi
# Other work on the machine only adds CPU time (a busy sibling thread of
# the core, a shared cache), so the fastest figure is shown beside the
# median: on a loaded machine the two can part by a third.
for stat in median fastest; do
  o=$($stat "${ours[@]}")
  p=$($stat "${peer[@]}")
  echo "$stat later-$what CPU time: ours $o ms, peer ($peer_name) $p ms, peer/ours $(ratio "$p" "$o")"
  if [ -n "$base_build" ]; then
    b=$($stat "${base[@]}")
    echo "$stat later-$what CPU time: base $b ms, peer/base $(ratio "$p" "$b"), ours/base $(ratio "$o" "$b" 3)"
  fi
done
