#!/usr/bin/env bash
# Holds the game's folder order (docs/ARCHITECTURE.md), two ways:
#  1. the build: for each game library, a file that includes a header of the
#     folder just above it must fail with "No such file", with the include
#     roots that library compiles with;
#  2. the sources: every quoted include in the repository names its folder
#     from the root ("core/Types.h"), never climbs ("../core/Types.h") or
#     leans on the including file's folder ("Types.h", "play/GameManager.h"),
#     which the compiler would resolve before any include root; and no game
#     folder includes one above it.
# The scan is proved on a sample of every such spelling before it runs.
# usage: tools/check-folder-order.sh BUILD_DIR
set -euo pipefail
build=${1:?build directory}
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX:-c++}
# The game folders, bottom first, and the library of each.
folders=(core presentation vehicles level run economy rewards screens)
# Folders outside the order that sources may name: the engine, and what stands on top of the game.
others=(platform app tests bench fuzz tools)
status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- 1. the build refuses the next folder up
flags=(-I "$build/folders/platform")
for ((i = 0; i + 1 < ${#folders[@]}; ++i)); do
  folder=${folders[i]}
  lib=curbside_$folder
  headers=("$root/${folders[i + 1]}"/*.h)
  above=${headers[0]#"$root/"}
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

# --- 2. the sources name every include from the root, and only downward
# scan ROOT FILE...: prints "FILE:LINE: reason" for each include out of order.
scan() {
  local base=$1
  shift
  FOLDERS="${folders[*]}" OTHERS="${others[*]}" python3 - "$base" "$@" <<'PY'
import os, re, sys
base, files = sys.argv[1], sys.argv[2:]
order = os.environ["FOLDERS"].split()
known = set(order) | set(os.environ["OTHERS"].split())
include = re.compile(r'^\s*#\s*include\s*(["<])([^">]+)[">]')
for path in files:
    rel = os.path.relpath(path, base)
    top = rel.split(os.sep)[0]
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            found = include.match(line)
            if not found:
                continue
            quoted, name = found.group(1) == '"', found.group(2)
            parts = name.split("/")
            if not quoted and parts[0] not in known:
                continue  # a system or library header
            where = f"{rel}:{number}: " + (f'"{name}"' if quoted else f"<{name}>")
            if ".." in parts or "." in parts:
                print(f"{where} climbs out of its folder")
            elif os.path.exists(os.path.join(os.path.dirname(path), name)) and parts[0] not in known:
                print(f"{where} leans on the including file's folder")
            elif parts[0] not in known:
                print(f"{where} names no folder from the root")
            elif top in order and parts[0] in order and order.index(parts[0]) > order.index(top):
                print(f"{where} includes {parts[0]}/, above {top}/")
PY
}

# The scan must catch every spelling of a climb before its word counts.
sample=$tmp/sample
mkdir -p "$sample/core/sub" "$sample/run" "$sample/screens"
: >"$sample/run/GameManager.h"
: >"$sample/core/Types.h"
: >"$sample/core/sub/Near.h"
cat >"$sample/core/Bad.cpp" <<'EOF'
#include "../run/GameManager.h"
#include "./Types.h"
#include "Types.h"
#include "sub/Near.h"
#include "run/GameManager.h"
#include "core/../run/GameManager.h"
# include "screens/Anything.h"
#include <run/GameManager.h>
EOF
cat >"$sample/core/Good.cpp" <<'EOF'
#include "core/Types.h"
#include "platform/log/Log.h"
#include <vector>
EOF
caught=$(scan "$sample" "$sample/core/Bad.cpp" "$sample/core/Good.cpp")
want=$(grep -c '#' "$sample/core/Bad.cpp")
got=$(grep -c "^core/Bad.cpp:" <<<"$caught" || true)
if [ "$got" != "$want" ] || grep -q "Good.cpp" <<<"$caught"; then
  echo "the include scan misses a spelling (caught $got of $want):"; echo "$caught"; exit 1
fi
echo "the include scan catches all $want spellings of a climb in its sample"

mapfile -t sources < <(cd "$root" && find "${folders[@]}" "${others[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) \
  -not -path 'tests/fixtures/*' -not -path 'tools/web/node_modules/*' | sort)
found=$(cd "$root" && scan "$root" "${sources[@]/#/$root/}")
if [ -n "$found" ]; then
  echo "includes out of order:"; echo "$found"; status=1
else
  echo "every include of ${#sources[@]} sources names its folder from the root, downward"
fi
exit $status
