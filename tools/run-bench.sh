#!/usr/bin/env bash
# Builds the optimised preset and runs the benchmarks, figures on stdout.
# Each group runs in its own process: the game keeps process-wide singletons,
# so only one session lives at a time. Exit code 1 when a benchmark failed or
# reported an error. Budgets and the figures measured: bench/README.md.
#   tools/run-bench.sh [GROUP...]     groups: logic play window (all by default)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default --target curbside curbside_bench

bench=build/default/curbside_bench
out=build/default/bench-results
mkdir -p "$out"
# No display needed: the window build draws offscreen, sound goes nowhere.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(logic play window)

failed=0
run() {
  local name=$1 filter=$2
  echo "== $name"
  if ! "$bench" --benchmark_filter="$filter" --benchmark_counters_tabular=true \
      --benchmark_out="$out/$name.json" --benchmark_out_format=json; then
    echo "run-bench: $name: the benchmark program failed" >&2
    failed=1
    return
  fi
  if ! grep -q '"run_name"' "$out/$name.json"; then
    echo "run-bench: $name: no benchmark matched $filter" >&2
    failed=1
  elif grep -q '"error_occurred": true' "$out/$name.json"; then
    echo "run-bench: $name: a benchmark reported an error (see above)" >&2
    failed=1
  fi
}

for group in "${groups[@]}"; do
  case "$group" in
    logic) run logic 'BM_LogicFrame|BM_LevelSetup|BM_Physics|BM_Store' ;;
    play) run play 'BM_HeadlessPlay|BM_PeakMemory' ;;
    window) run window 'BM_Window' ;;
    *) echo "run-bench: unknown group $group (logic, play, window)" >&2; exit 2 ;;
  esac
done
echo "results (JSON): $out/"
exit "$failed"
