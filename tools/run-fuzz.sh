#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# in build/fuzz and runs each for SECONDS, starting from seeds made from the
# shipped files under resources/ and the saved cases under tests/fixtures/fuzz/.
# New inputs collect in build/fuzz/corpus/<target>, crashes in
# build/fuzz/artifacts/<target>/. Prints a table; exit code 1 when a target failed.
#   tools/run-fuzz.sh SECONDS [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: tools/run-fuzz.sh SECONDS [TARGET...]}
shift
build=build/fuzz
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ >/dev/null; then
  echo "run-fuzz: clang++ is missing (apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCURBSIDE_SANITIZE=ON -DCURBSIDE_FUZZ=ON -DCURBSIDE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzzers -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

# --- seeds from the shipped files
seeds=$build/seeds
rm -rf "$seeds"
sep=$'\n=====\n'
mkdir -p "$seeds"/{fuzz_level_files,fuzz_spawn_config,fuzz_language_table,fuzz_reward_cards,fuzz_scene_files,fuzz_host_messages,fuzz_store_values,fuzz_store_file}
for layout in resources/Data/VehicleData/*/VehicleData_*.json; do
  category=$(basename "$(dirname "$layout")")
  number=${layout##*_}; number=${number%.json}
  garage=resources/Data/UndergroundParkingData/$category/UndergroundParkingData_$number.json
  { cat "$layout"; [ -f "$garage" ] && { printf '%s' "$sep"; cat "$garage"; }; } >"$seeds/fuzz_level_files/$category-$number"
done
for config in resources/Data/VisitorConfig/*/*.json; do
  cp "$config" "$seeds/fuzz_spawn_config/$(basename "$(dirname "$config")")-$(basename "$config")"
done
for table in resources/My/lang.* resources/Scenes/Shared/lang.txt; do
  [ -f "$table" ] && cp "$table" "$seeds/fuzz_language_table/$(basename "$table")"
done
cp resources/Scenes/Game/Rewards.json "$seeds/fuzz_reward_cards/"
for scene in resources/Scenes/*.json; do
  name=$(basename "$scene" .json)
  {
    cat "$scene"
    for part in resources/Scenes/"$name"/*.json resources/Scenes/Shared/*.json; do
      [ -f "$part" ] || continue
      relative=${part#resources/Scenes/}
      printf '%s%s\n' "$sep" "${relative%.json}"
      cat "$part"
    done
  } >"$seeds/fuzz_scene_files/$name"
done
for part in resources/Scenes/*/*.json; do
  cp "$part" "$seeds/fuzz_scene_files/part-$(basename "$(dirname "$part")")-$(basename "$part")"
done
printf 'RewardNode\tRewardSuccess\t\nRewardNode\tRewardSuccess\tx\n' >"$seeds/fuzz_host_messages/reward"
printf 'RewardNode\tSomethingElse\tpayload\nNobody\tRewardSuccess\t\n' >"$seeds/fuzz_host_messages/unknown"
printf 'Money=100\nLevel=1\nguideLevel1=1\nguideLevel2=0\nsuperPropOpening=1\nReviveNum=3\nsoundMute=1\nmusicMute=0\nlang:en\n' \
  >"$seeds/fuzz_store_values/profile"
printf 'Money:lots\nLevel=-5\nReviveNum=2147483647\nlang=3\nsoundMute:yes\n' >"$seeds/fuzz_store_values/wrong-kinds"
cp tests/fixtures/storage/*.db "$seeds/fuzz_store_file/"

# --- run
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
table=()
failed=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  dirs=("$corpus" "$seeds/$target")
  [ -d "tests/fixtures/fuzz/$target" ] && dirs+=("tests/fixtures/fuzz/$target")
  log=$build/$target.log
  echo "== $target for ${seconds}s"
  # close_fd_mask=2 silences the game's own log lines; reports still reach the log.
  if "$build/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=300000 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" "${dirs[@]}" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed=1
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -8 >&2 || true
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  size=$(find "$corpus" -type f | wc -l)
  table+=("$(printf '%-22s %-7s %10s %8s/s %6ss %7s' "$target" "$result" "${execs:-?}" "${rate:-?}" "$seconds" "$size")")
done

echo
printf '%-22s %-7s %10s %10s %7s %7s\n' target result executions rate time corpus
printf '%s\n' "${table[@]}"
exit $failed
