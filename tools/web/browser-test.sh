#!/usr/bin/env bash
# Builds the browser build (the web preset) if needed, serves it on 127.0.0.1
# and runs browser-test.js against it in Debian's chromium. Fails when
# chromium, emscripten or the npm packages are missing: .ci/run installs them.
#   tools/web/browser-test.sh [SCREENSHOT.png]
#   tools/web/browser-test.sh --bench [VEHICLES] [load|frames|dpr|all]   browser-bench.js instead (load and frame figures)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
for tool in /usr/bin/chromium /usr/bin/emcc /usr/bin/node /usr/bin/oggenc /usr/bin/brotli; do
  if [ ! -x "$tool" ]; then echo "FAIL: $tool is missing (run tools/install-deps.sh)" >&2; exit 1; fi
done
tools/web/npm-install.sh
cmake --preset web >/dev/null
cmake --build --preset web
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 tools/web/serve.py build/web/site --port "$port" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
if [ "${1:-}" = "--bench" ]; then
  node tools/web/browser-bench.js "http://127.0.0.1:$port/" "${2:-120}" "${3:-all}"
else
  # The test stops the server itself to reload offline.
  CURBSIDE_SERVER_PID=$server node tools/web/browser-test.js "http://127.0.0.1:$port/?probe" "${1:-$ROOT/build/web/browser-test.png}"
fi
