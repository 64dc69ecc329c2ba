#!/usr/bin/env bash
# Renders every named screen of the game (curbside --help lists the window
# options; app/curbside/Screens.cpp the screens) in Chinese and English at the
# phone size 540x960 and at one wide and one narrow window, offscreen (no
# display needed), from a fresh profile each.
#   tools/screenshots.sh [OUTPUT_DIR] [SCREEN...]
# Files: OUTPUT_DIR/SCREEN-LANG-WIDTHxHEIGHT.png (default OUTPUT_DIR: build/screenshots).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/screenshots}"
shift || true
binary="${CURBSIDE_BINARY:-$root/build/default/curbside}"
if [ ! -x "$binary" ]; then
  echo "no game program at $binary: build first (cmake --preset default && cmake --build --preset default)" >&2
  exit 1
fi
screens=("$@")
if [ ${#screens[@]} -eq 0 ]; then
  screens=(title guide garages banner toast bounce vip reward-chip celebration win lose lastchance revive-slot revive-queue prop-use video video-done shop settings)
fi
sizes=(540x960 960x640 450x1000)
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

jobs=()
for screen in "${screens[@]}"; do
  for lang in zh en; do
    for size in "${sizes[@]}"; do
      jobs+=("$screen $lang $size")
    done
  done
done

render() {
  local screen="$1" lang="$2" size="$3"
  local file="$out/$screen-$lang-$size.png"
  local data="$work/$screen-$lang-$size"
  mkdir -p "$data"
  if SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$binary" --screenshot "$file" --screen "$screen" \
       --lang "$lang" --size "$size" --data "$data" >/dev/null 2>"$data.err"; then
    echo "$file"
  else
    echo "FAILED: $screen $lang $size (log: $(tail -n 3 "$data.err" | tr '\n' ' '))" >&2
    return 1
  fi
}
export -f render
export out work binary

printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc --ignore=2 2>/dev/null || echo 2)" -L 1 bash -c 'render $0 $1 $2'
