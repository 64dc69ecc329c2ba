#!/usr/bin/env bash
# Installs the Debian packages the game builds on, only those that are missing.
set -euo pipefail

# emscripten, chromium, python3-fonttools: the browser build and its test;
# brotli and vorbis-tools (oggenc): the browser build's compressed files and sounds
# (tools/web/build-web-deps.sh adds Debian's source packages it builds from).
# parallel: GNU parallel runs the level report's plan in its test (and over hosts).
# libgmock-dev: Debian's GTest CMake package names gmock's library, so
# configuring fails without it even though the tests use GoogleTest only.
PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-wqy-microhei
  librecast-dev libbullet-dev libsqlite3-dev nlohmann-json3-dev libspdlog-dev
  libglm-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev
  sox clang libclang-rt-14-dev xvfb xauth parallel
  emscripten chromium python3-fonttools brotli vorbis-tools
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
"${SUDO[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
