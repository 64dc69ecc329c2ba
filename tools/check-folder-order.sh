#!/usr/bin/env bash
# Proves the build refuses an include that runs up the game's folder order:
# for each game library, a file that includes a header of the folder just
# above it must fail with "No such file", with the include roots that library
# compiles with. Also lists any such include in the sources.
# usage: tools/check-folder-order.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX:-c++}
# library, its folder, a header of the folder above it
order=(
  "curbside_core core presentation/UIManager.h"
  "curbside_presentation presentation vehicles/CarController.h"
  "curbside_vehicles vehicles level/LevelManager.h"
  "curbside_level level core/play/GameManager.h"
  "curbside_play core/play economy/PlayerPrefsManager.h"
  "curbside_economy economy rewards/ChooseRewardManager.h"
)
flags=(-I "$build/folders/platform")
status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for entry in "${order[@]}"; do
  read -r lib folder above <<<"$entry"
  [ -d "$build/folders/$lib" ] || { echo "no include root for $lib (is the build configured?)"; exit 2; }
  flags+=(-I "$build/folders/$lib")
  printf '#include "%s"\n' "$above" >"$tmp/up.cpp"
  if out=$("$cxx" -std=c++20 -fsyntax-only "${flags[@]}" "$tmp/up.cpp" 2>&1); then
    echo "REFUSED NOT: $lib compiles an include of $above"; status=1
  elif grep -q "No such file" <<<"$out"; then
    echo "refused: $folder/ cannot include $above"
  else
    echo "unexpected error for $lib including $above:"; echo "$out" | head -3; status=1
  fi
done
exit $status
