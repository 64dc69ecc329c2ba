#!/usr/bin/env bash
# The level report beyond one machine, on this one: a small plan
# (`report --plan`) run through GNU parallel, its results merged
# (`report --merge`), must print exactly the table of a serial report.
#   tools/check-plan-merge.sh path/to/curbside-levels
set -euo pipefail
levels=${1:?usage: check-plan-merge.sh path/to/curbside-levels}
if ! command -v parallel >/dev/null; then
  echo "check-plan-merge: GNU parallel is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 11 runs: two jobs a level and skill, so the merge sums across jobs.
options=(--runs 11 --level First_Level_1 --level Simple_Special_1 --skill casual --skill regular)
"$levels" report --plan "$work/plan.txt" "${options[@]}" >/dev/null
jobs=$(wc -l <"$work/plan.txt")
[ "$jobs" -eq 8 ] || { echo "check-plan-merge: the plan has $jobs jobs, not 8" >&2; exit 1; }
parallel --will-cite --jobs 4 --halt now,fail=1 <"$work/plan.txt" >"$work/results.txt" 2>/dev/null
"$levels" report --merge "$work/results.txt" --plan "$work/plan.txt" --level First_Level_1 --level Simple_Special_1 \
  --skill casual --skill regular >"$work/merged.txt"
"$levels" report --jobs 1 "${options[@]}" >"$work/serial.txt" 2>/dev/null
if ! cmp -s "$work/merged.txt" "$work/serial.txt"; then
  echo "check-plan-merge: the merged table differs from the serial one" >&2
  diff "$work/serial.txt" "$work/merged.txt" >&2 || true
  exit 1
fi
# Half the results: the merge names what is missing and fails.
head -n 4 "$work/results.txt" >"$work/half.txt"
if "$levels" report --merge "$work/half.txt" --plan "$work/plan.txt" >"$work/short.txt"; then
  echo "check-plan-merge: a merge with runs missing passed" >&2
  exit 1
fi
grep -q " runs in the results" "$work/short.txt" || { echo "check-plan-merge: the missing runs are not named" >&2; exit 1; }
echo "check-plan-merge: $jobs jobs through parallel, merged table equals the serial one"
