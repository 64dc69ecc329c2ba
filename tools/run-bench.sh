#!/usr/bin/env bash
# Builds the optimised preset, runs the benchmarks and compares every figure
# with its budget in bench/budgets.json (bench/check-budgets.py), printing the
# figure, the budget and met or missed. Exit code 1 when a budget is missed
# (a known miss too, unless --allow-known), a benchmark failed, or a figure is
# missing. Each group runs in its own process: the game keeps process-wide
# singletons, so only one session lives at a time. A run of every group
# rewrites the budget table in bench/README.md.
#   tools/run-bench.sh [--allow-known] [GROUP...]   groups: logic play window window3 report (all by default)
# BENCH_BUDGETS=FILE compares with another budgets file (and leaves the README alone).
set -euo pipefail
cd "$(dirname "$0")/.."

check_args=()
groups=()
for arg in "$@"; do
  case "$arg" in
    --allow-known) check_args+=(--allow-known) ;;
    logic | play | window | window3 | report) groups+=("$arg") ;;
    *) echo "run-bench: unknown group $arg (logic, play, window, window3, report)" >&2; exit 2 ;;
  esac
done
[ ${#groups[@]} -eq 0 ] && groups=(logic play window window3 report)
[ -n "${BENCH_BUDGETS:-}" ] && check_args+=(--budgets "$BENCH_BUDGETS")

cmake --preset default >/dev/null
cmake --build --preset default --target curbside curbside-levels curbside_bench

bench=build/default/curbside_bench
out=build/default/bench-results
mkdir -p "$out"
# Figures of an earlier run must not stand in for this one's.
for group in "${groups[@]}"; do rm -f "$out/$group.json" "$out/$group.log"; done
# No display needed: the window build draws offscreen, sound goes nowhere.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

failed=0
run() {
  local name=$1 filter=$2
  echo "== $name"
  # The game's log goes to a file: the tables stay readable.
  if ! "$bench" --benchmark_filter="$filter" --benchmark_counters_tabular=true \
      --benchmark_out="$out/$name.json" --benchmark_out_format=json 2>"$out/$name.log"; then
    tail -n 20 "$out/$name.log" >&2
    echo "run-bench: $name: the benchmark program failed (log: $out/$name.log)" >&2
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

# The level report's cost a run, in CPU time: two runs each of two levels of
# every category (the set is 20 levels of each), one worker process per level
# as in the full report.
report_levels=(Simple_Common_8 Simple_Common_15 Simple_Special_8 Simple_Special_15
               Hard_Common_8 Hard_Common_15 Hard_Special_8 Hard_Special_15)
report_runs=2
report() {
  echo "== report"
  local args=(report --runs "$report_runs" --skill regular --jobs 1 --seed 1) level
  for level in "${report_levels[@]}"; do args+=(--level "$level"); done
  # bash's time: user and system seconds of the tool and the workers it waited for.
  local TIMEFORMAT='%U %S' cpu status=0
  { time build/default/curbside-levels "${args[@]}" 2>"$out/report.log"; } 2>"$out/report.time" || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$out/report.log" >&2
    echo "run-bench: report: curbside-levels failed (log: $out/report.log)" >&2
    failed=1
    return
  fi
  local runs=$(( ${#report_levels[@]} * report_runs ))
  cpu=$(awk -v runs="$runs" '{ printf "%.6f", ($1 + $2) / runs }' "$out/report.time")
  printf '{"benchmarks": [{"run_name": "LevelReport", "run_type": "iteration", "runs": %d, "cpu_time": %s, "time_unit": "s"}]}\n' \
    "$runs" "$cpu" >"$out/report.json"
  echo "report: $runs runs, $cpu s of CPU time a run"
}

for group in "${groups[@]}"; do
  case "$group" in
    logic) run logic 'BM_LogicFrame|BM_LevelSetup|BM_Physics|BM_Store' ;;
    play) run play 'BM_HeadlessPlay|BM_PeakMemory' ;;
    window) run window 'BM_Window' ;;
    # The software renderer on three threads of its own: Mesa reads the count once a process.
    window3) LP_NUM_THREADS=3 run window3 'BM_ThreadedWindow' ;;
    report) report ;;
  esac
done
echo "results (JSON): $out/"

if ! python3 bench/check-budgets.py "$out" "${groups[@]}" "${check_args[@]}"; then
  failed=1
fi
exit "$failed"
