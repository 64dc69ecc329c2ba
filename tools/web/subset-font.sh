#!/usr/bin/env bash
# Cuts the CJK font down to the characters the game can show: every
# character in the resources (the language table, scenes, data) and in the
# game's sources, plus printable ASCII. Usage: subset-font.sh OUT.ttf
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$1
FONT=${CURBSIDE_FONT:-/usr/share/fonts/truetype/wqy/wqy-microhei.ttc}
if [ ! -e "$FONT" ]; then
  echo "subset-font: $FONT is missing (apt-get install fonts-wqy-microhei)" >&2
  exit 1
fi
# pyftsubset, run through Debian's python, which python3-fonttools installs for.
if ! /usr/bin/python3 -c 'import fontTools.subset' 2>/dev/null; then
  echo "subset-font: fonttools is missing (apt-get install python3-fonttools)" >&2
  exit 1
fi
mkdir -p "$(dirname "$OUT")"
chars=$(mktemp)
trap 'rm -f "$chars"' EXIT
# Debian's python (the one fonttools is installed for) lists the characters.
/usr/bin/python3 - "$ROOT" >"$chars" <<'PY'
import pathlib, sys
root = pathlib.Path(sys.argv[1])
seen = set(chr(c) for c in range(0x20, 0x7f))
files = [p for p in (root / "resources").rglob("*") if p.suffix in (".json", ".txt")]
for folder in ("app", "core", "economy", "level", "platform", "presentation", "rewards", "vehicles"):
    files += [p for p in (root / folder).rglob("*") if p.suffix in (".cpp", ".h")]
for p in files:
    seen.update(p.read_text(encoding="utf-8", errors="ignore"))
# The ellipsis and full-width punctuation the layout may add.
seen.update("…·—“”‘’、。，！？：；（）《》【】")
print("".join(sorted(c for c in seen if c.isprintable())))
PY
/usr/bin/python3 -m fontTools.subset "$FONT" --font-number=0 --text-file="$chars" --output-file="$OUT" \
  --layout-features='*' --no-hinting --desubroutinize
echo "subset-font: $(wc -m <"$chars") characters, $(stat -c %s "$OUT") bytes in $OUT" >&2
