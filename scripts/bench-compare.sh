#!/usr/bin/env bash
# Every benchmark of two release bench builds (scripts/bench.sh) compared,
# each alone in a fresh process, as few iterations as the benchmark library
# allows, the builds alternating. A benchmark whose first native run (the
# whole process, setup included) takes at most COUNT_UNDER ms is compared by
# the instructions its timed loop retires per iteration, counted under
# callgrind by a small preloaded library that follows the benchmark
# library's run start, pause, resume and finish (untimed setup runs
# uninstrumented and does not count; a loaded machine does not move the
# count). Longer ones are compared by CPU time per iteration, and those that
# time other processes by their own wall time. Prints binary, benchmark,
# measure, base, new and new/base, flags SLOWER where new is more than
# THRESHOLD % above base, and lists benchmarks found in one build only.
# Build both with the same options: unity batches of another size alone move
# counts by a few percent.
#   usage: scripts/bench-compare.sh BASE_BUILD NEW_BUILD [binary...]
#          (binary: bench_engine or engine; all bench_* of both when none)
#   RUNS         runs of each benchmark in each build (1); with more, the
#                medians are compared and the largest spread of one
#                benchmark's runs in one build is shown as noise
#   THRESHOLD    percent above base flagged SLOWER (2)
#   COUNT_UNDER  ms of a benchmark's first native process up to which its
#                instructions are counted (1000)
#   WALL         regex of the benchmarks compared by wall time
#                (RunPython|Ssconvert|ToFirstPaint: peers run as processes,
#                and the program spawned to its first paint)
#   FILTER       regex of the benchmarks to run (all)
#   BENCH_DATA   folder of the .xls books bench_xls reads, made there by
#                scripts/bench-xls.sh when missing (a temporary folder)
#   OUT          also write the table here, tab-separated
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 2 ] || { sed -n '2,30p' "$0" >&2; exit 2; }
base=$(realpath "$1")
new=$(realpath "$2")
shift 2
runs=${RUNS:-1}
threshold=${THRESHOLD:-2}
count_under=${COUNT_UNDER:-1000}
wall=${WALL:-RunPython|Ssconvert|ToFirstPaint}
only=${FILTER:-.}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The counter, preloaded under callgrind: instrumentation starts at the first
# run of the timed loop (setup before it runs uninstrumented), the library's
# run start zeroes the count and collects, a pause and the run's finish stop
# collecting, a resume collects again; each finished run dumps its count (the
# last dump is the reported run).
cat >"$work/count.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <valgrind/callgrind.h>

static int instrumented, collecting;

static void collect(int on)
{
    if (on != collecting)
        CALLGRIND_TOGGLE_COLLECT;
    collecting = on;
}

static void* next(const char* name)
{
    void* real = dlsym(RTLD_NEXT, name);
    if (!real) {
        fprintf(stderr, "count: %s not found\n", name);
        abort();
    }
    return real;
}

typedef void (*member)(void*);
#define REAL(name) static member real; if (!real) real = (member)next(name)

void _ZN9benchmark5State16StartKeepRunningEv(void* state)
{
    REAL("_ZN9benchmark5State16StartKeepRunningEv");
    if (!instrumented)
        CALLGRIND_START_INSTRUMENTATION;
    instrumented = 1;
    real(state);
    CALLGRIND_ZERO_STATS;
    collect(1);
}

void _ZN9benchmark5State17FinishKeepRunningEv(void* state)
{
    collect(0);
    REAL("_ZN9benchmark5State17FinishKeepRunningEv");
    real(state);
    CALLGRIND_DUMP_STATS_AT("run");
}

void _ZN9benchmark5State11PauseTimingEv(void* state)
{
    collect(0);
    REAL("_ZN9benchmark5State11PauseTimingEv");
    real(state);
}

void _ZN9benchmark5State12ResumeTimingEv(void* state)
{
    REAL("_ZN9benchmark5State12ResumeTimingEv");
    real(state);
    collect(1);
}
C
cc -O2 -shared -fPIC -o "$work/count.so" "$work/count.c" -ldl

binaries=()
if [ $# -eq 0 ]; then
  for b in "$base"/bench/bench_* "$new"/bench/bench_*; do
    # bench_anchor_* are programs a benchmark spawns, not benchmarks.
    [ -f "$b" ] && [ -x "$b" ] && [[ "$b" != */bench_anchor_* ]] && binaries+=("$(basename "$b")")
  done
else
  for b in "$@"; do binaries+=("bench_${b#bench_}"); done
fi
mapfile -t binaries < <(printf '%s\n' "${binaries[@]}" | sort -u)

# bench_xls reads books from files; make them once when they are missing.
if [[ " ${binaries[*]} " == *" bench_xls "* ]]; then
  data=${BENCH_DATA:-$work/xls}
  mkdir -p "$data"
  for shape in values formulas mixed; do
    # Zero rounds: the script only makes the shape's book.
    ROUNDS=0 BUILD_DIR="$new" XLS_BENCH_DIR="$data" SHAPE=$shape bash scripts/bench-xls.sh >/dev/null 2>&1 || true
  done
  export BRINDLE_XLS_BENCH_FILE=$data/million-values.xls
  export BRINDLE_XLS_FORMULA_BENCH_FILE=$data/million-formulas.xls
  export BRINDLE_XLS_MIXED_BENCH_FILE=$data/mixed-100000-rows.xls
fi

# One native run of one benchmark: "real-ms cpu-ms" per iteration and the
# whole process's ms, or "skip <message>".
native() {
  local json=$work/run.json began
  rm -f "$json"
  began=$(date +%s%N)
  "$1" --benchmark_filter="$2" --benchmark_min_time=0.000001 \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1 || true
  /usr/bin/python3 - "$json" "$(( ($(date +%s%N) - began) / 1000000 ))" <<'PY'
import json, sys
try:
    run = json.load(open(sys.argv[1]))["benchmarks"][-1]
except (OSError, ValueError, IndexError, KeyError):
    print("skip the run failed"); sys.exit()
if run.get("error_occurred"):
    print("skip " + run.get("error_message", "")); sys.exit()
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[run["time_unit"]]
print("%.6f %.6f %s" % (run["real_time"] * scale, run["cpu_time"] * scale, sys.argv[2]))
PY
}

# One run under callgrind: instructions per iteration of the timed loop.
counted() {
  local json=$work/run.json out=$work/cg
  rm -rf "$json" "$out" && mkdir "$out"
  LD_PRELOAD=$work/count.so valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
    --callgrind-out-file="$out/run" "$1" --benchmark_filter="$2" --benchmark_min_time=0.000001 \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1 || true
  /usr/bin/python3 - "$json" "$out" <<'PY'
import json, os, re, sys
try:
    run = json.load(open(sys.argv[1]))["benchmarks"][-1]
    dumps = [f for f in os.listdir(sys.argv[2]) if re.fullmatch(r"run\.\d+", f)]
    last = max(dumps, key=lambda f: int(f.split(".")[1]))
    total = next(int(l.split()[1]) for l in open(os.path.join(sys.argv[2], last)) if l.startswith(("summary:", "totals:")))
except (OSError, ValueError, IndexError, KeyError, StopIteration):
    print("skip no count"); sys.exit()
print("%.0f" % (total / run["iterations"]))
PY
}

results=$work/results.tsv
: >"$results"
for name in "${binaries[@]}"; do
  in_base=$base/bench/$name
  in_new=$new/bench/$name
  list() { [ -x "$1" ] && "$1" --benchmark_list_tests=true 2>/dev/null || true; }
  list "$in_base" | sort >"$work/base.list"
  list "$in_new" | sort >"$work/new.list"
  comm -23 "$work/base.list" "$work/new.list" | sed "s|^|$name\tbase only\t|" >>"$results"
  comm -13 "$work/base.list" "$work/new.list" | sed "s|^|$name\tnew only\t|" >>"$results"
  while read -r bench; do
    [[ "$bench" =~ $only ]] || continue
    echo "$name $bench" >&2
    filter="^$(sed 's/[][\.*^$(){}?+|]/\\&/g' <<<"$bench")\$"
    # A first native run of each build chooses how the benchmark is measured.
    first_base=$(native "$in_base" "$filter")
    first_new=$(native "$in_new" "$filter")
    if [[ "$first_base" == skip* || "$first_new" == skip* ]]; then
      printf '%s\tbase\t%s\t-\t%s\n' "$name" "$bench" "$first_base" >>"$results"
      printf '%s\tnew\t%s\t-\t%s\n' "$name" "$bench" "$first_new" >>"$results"
      continue
    fi
    read -r _ _ base_process <<<"$first_base"
    if [[ "$bench" =~ $wall ]]; then
      unit=wall-ms column=1
    elif [ "$base_process" -gt "$count_under" ]; then
      unit=cpu-ms column=2
    else
      unit=instructions column=0
    fi
    for round in $(seq 1 "$runs"); do
      for side in base new; do
        binary=$in_base first=$first_base
        [ "$side" = new ] && binary=$in_new first=$first_new
        if [ "$column" = 0 ]; then
          value=$(counted "$binary" "$filter")
        elif [ "$round" = 1 ]; then
          value=$(cut -d' ' -f"$column" <<<"$first")
        else
          value=$(native "$binary" "$filter" | cut -d' ' -f"$column")
        fi
        printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$side" "$bench" "$unit" "$value" >>"$results"
      done
    done
  done < <(comm -12 "$work/base.list" "$work/new.list")
done

/usr/bin/python3 - "$results" "$threshold" "${OUT:-}" <<'PY'
import statistics, sys
from collections import defaultdict
path, threshold, out = sys.argv[1], float(sys.argv[2]), sys.argv[3]
values, skips, units, only, order = defaultdict(list), {}, {}, [], []
for line in open(path):
    binary, side, bench, unit, result = (line.rstrip("\n").split("\t") + [""] * 2)[:5]
    if side.endswith(" only"):
        only.append((binary, bench, side))
        continue
    key = (binary, bench)
    if key not in units:
        order.append(key)
    units[key] = unit
    if not result or result.startswith("skip"):
        skips.setdefault(key, {})[side] = result[5:] or "no result"
    else:
        values[key, side].append(float(result))
rows = [("binary", "benchmark", "measure", "base", "new", "new/base", "noise", "")]
slower = compared = 0
for key in order:
    base, new = values.get((key, "base")), values.get((key, "new"))
    if not base or not new:
        why = skips.get(key, {})
        rows.append(key + ("-",) * 5 + ("skipped: " + (why.get("new") or why.get("base") or "?"),))
        continue
    b, n = statistics.median(base), statistics.median(new)
    noise = max((max(v) - min(v)) / min(v) if min(v) else 0 for v in (base, new)) if len(base) > 1 else None
    ratio = n / b if b else float("inf")
    flag = "SLOWER" if ratio > 1 + threshold / 100 else ""
    compared += 1
    slower += bool(flag)
    number = "%.0f" if units[key] == "instructions" else "%.3f"
    rows.append(key + (units[key], number % b, number % n, "%.3f" % ratio,
                       "-" if noise is None else "%.1f%%" % (noise * 100), flag))
widths = [max(len(r[i]) for r in rows) for i in range(7)]
for r in rows:
    print("  ".join(c.ljust(w) if i < 3 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))) + "  " + r[7])
for binary, bench, side in only:
    print("%s  %s  (%s)" % (binary, bench, side))
print("%d of %d compared benchmarks more than %g%% slower" % (slower, compared, threshold))
if out:
    with open(out, "w") as f:
        for r in rows:
            f.write("\t".join(r) + "\n")
        for binary, bench, side in only:
            f.write("%s\t%s\t%s\n" % (binary, bench, side))
PY
