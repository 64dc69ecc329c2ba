#!/usr/bin/env bash
# Installs the npm packages of tools/web (package-lock.json pins them) into
# tools/web/node_modules, once per lock file.
set -euo pipefail
cd "$(dirname "$0")"
if [ -f node_modules/.package-lock.json ] && [ node_modules/.package-lock.json -nt package-lock.json ]; then exit 0; fi
if ! command -v npm >/dev/null; then
  echo "npm is missing (apt-get install npm)" >&2
  exit 1
fi
npm ci --no-audit --no-fund --loglevel=error
