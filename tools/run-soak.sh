#!/usr/bin/env bash
# The long runs: a headless bot play of LEVELS level attempts (1000 unless
# given, 30 at least) under AddressSanitizer + UndefinedBehaviorSanitizer
# (optimised clang build, preset asan-release) that must end with no report,
# every object pool within its bound and a heap trend after the warm-up of at
# most 2 KB per attempt (curbside-soak fails the run otherwise, naming the
# figure and its bound); then the crash-safety check with KILLS kills
# (200 unless CURBSIDE_KILLS says otherwise; 0 skips it).
#   tools/run-soak.sh [LEVELS]
# To see the judge fail: CURBSIDE_SOAK_LEAK_KB=4 keeps 4 KB more per attempt,
# CURBSIDE_SOAK_POOL_BOUND=N lowers every pool bound to N.
set -euo pipefail
cd "$(dirname "$0")/.."

levels=${1:-1000}
kills=${CURBSIDE_KILLS:-200}
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ >/dev/null; then
  echo "run-soak: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi
cmake --preset asan-release >/dev/null
cmake --build --preset asan-release -j "$jobs"

data=$(mktemp -d "${TMPDIR:-/tmp}/curbside-soak.XXXXXX")
trap 'rm -rf "$data"' EXIT
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
every=$(( levels >= 200 ? 50 : (levels >= 20 ? 10 : 1) ))
start=$(date +%s)
echo "== soak: $levels level attempts"
build/asan-release/curbside-soak --levels "$levels" --every "$every" --seed 7 --data "$data"
echo "== soak took $(( $(date +%s) - start ))s"

if [ "$kills" -gt 0 ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target curbside_tests curbside -j "$jobs"
  start=$(date +%s)
  echo "== crash safety: $kills kills"
  CURBSIDE_KILLS=$kills build/default/curbside_tests --gtest_filter='CrashSafety.*' --gtest_brief=1
  echo "== crash safety took $(( $(date +%s) - start ))s"
fi
