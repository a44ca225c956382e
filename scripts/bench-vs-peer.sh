#!/usr/bin/env bash
# The formula workloads side by side with the peer engine of the shared bench
# folder, on this machine in the same run: each workload in a fresh process,
# for us (bench_engine: the first build with its full calculation, then the
# first change) and for the peer (hf-bench.js), three rounds alternating.
# Prints the median of the rounds, the ratios, and whether both sides
# computed the checked values.
#   PEER_BENCH  folder with hf-bench.js and package.json (shared/bench
#               beside the checkout when not set)
#   BUILD_DIR   release build folder (build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
# The shared folder sits beside the checkout, or beside the folder holding
# it for a worktree.
peer=${PEER_BENCH:-}
if [ -z "$peer" ]; then
  for up in .. ../..; do
    if [ -f "$up/shared/bench/hf-bench.js" ]; then
      peer=$up/shared/bench
      break
    fi
  done
fi
[ -n "$peer" ] && [ -f "$peer/hf-bench.js" ] || {
  echo "no peer bench folder: set PEER_BENCH" >&2
  exit 1
}
build=${BUILD_DIR:-build-bench}
rounds=${ROUNDS:-3}

bash scripts/install-deps.sh
command -v node >/dev/null && command -v npm >/dev/null || {
  echo "node and npm are needed for the peer side" >&2
  exit 1
}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=ON >/dev/null
cmake --build "$build" -j4 --target bench_engine >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$peer"/. "$work"/
(cd "$work" && npm install --silent --no-audit --no-fund >/dev/null)

declare -A size=([chain]=100000 [grid]=100000 [sumif]=10000 [vlookup]=10000)
workloads=(chain grid sumif vlookup)
for round in $(seq 1 "$rounds"); do
  for w in "${workloads[@]}"; do
    name=BM_${w^}
    "$build/bench/bench_engine" --benchmark_format=json \
      --benchmark_filter="^${name}(BuildAndCalculate|FirstChange)/${size[$w]}(/|\$)" >"$work/ours-$w-$round.json"
    (cd "$work" && node hf-bench.js "$w") >"$work/peer-$w-$round.txt"
  done
done

node - "$work" "$rounds" "${workloads[@]}" <<'EOF'
const fs = require('fs');
const [dir, rounds, ...workloads] = process.argv.slice(2);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const fmt = (ms) => (ms < 10 ? ms.toFixed(2) : ms.toFixed(0)) + ' ms';
console.log('| workload | build + full calculation, ours / peer | first change after the build, ours / peer | checks |');
console.log('|---|---|---|---|');
for (const w of workloads) {
  const ours = { build: [], change: [], ok: true };
  const peer = { build: [], change: [], ok: true };
  for (let r = 1; r <= Number(rounds); r++) {
    const json = JSON.parse(fs.readFileSync(`${dir}/ours-${w}-${r}.json`, 'utf8'));
    for (const b of json.benchmarks) {
      if (b.error_occurred) ours.ok = false;
      const ms = b.real_time * ({ ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit] || 1);
      if (b.name.includes('BuildAndCalculate')) ours.build.push(ms);
      else if (b.name.includes('FirstChange')) ours.change.push(ms);
    }
    const line = fs.readFileSync(`${dir}/peer-${w}-${r}.txt`, 'utf8');
    peer.build.push(Number(/build\+eval_ms=([\d.]+)/.exec(line)[1]));
    peer.change.push(Number(/change_ms=([\d.]+)/.exec(line)[1]));
    if (!/\tok\s*$/.test(line)) peer.ok = false;
  }
  const cell = (a, b) => `${fmt(a)} / ${fmt(b)} (${(a / b).toFixed(3)})`;
  const ob = median(ours.build), pb = median(peer.build), oc = median(ours.change), pc = median(peer.change);
  console.log(`| ${w} | ${cell(ob, pb)} | ${cell(oc, pc)} | ours ${ours.ok ? 'ok' : 'WRONG'}, peer ${peer.ok ? 'ok' : 'WRONG'} |`);
}
EOF
