#!/usr/bin/env bash
# Builds the browser build's C/C++ dependencies as static wasm libraries with
# Debian's emscripten, from Debian's own source packages and nothing else.
#   tools/web/build-web-deps.sh [OUTDIR]     (default: build/web-deps)
# Result: OUTDIR/prefix/{include,lib}. A finished build is kept (OUTDIR/done
# holds this script's checksum); a changed script or a half-done run rebuilds.
# SDL2, SDL2_ttf, SDL2_mixer and SQLite are compiled file by file through one
# generated ninja file: their configure steps would link a test program through
# emcc for every check and take minutes on a small machine.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$(realpath -m "${1:-$ROOT/build/web-deps}")
SRC=$OUT/src BLD=$OUT/build PREFIX=$OUT/prefix
STAMP=$(sha256sum "$0" | cut -c1-16)
if [ -f "$OUT/done" ] && [ "$(cat "$OUT/done")" = "$STAMP" ]; then exit 0; fi
export NODE_PATH=/usr/share/nodejs   # emcc's JS tools need Debian's acorn; the node on PATH may not be Debian's
t() { echo "web deps: $1 in $(($(date +%s) - $2)) s" >&2; }
T0=$(date +%s)

# Tools and the header-only libraries; deb-src for Debian's own sources.
PACKAGES=(emscripten cmake ninja-build tcl gcc make libc6-dev dpkg-dev xz-utils
          nlohmann-json3-dev libspdlog-dev libfmt-dev libglm-dev libstb-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=(); [ "$(id -u)" -eq 0 ] || SUDO=(sudo)
update=0
if [ -f /etc/apt/sources.list.d/debian.sources ] && ! grep -q '^Types:.*deb-src' /etc/apt/sources.list.d/debian.sources; then
  echo "web deps: enabling Debian's source packages (deb-src)" >&2
  "${SUDO[@]}" sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  update=1
fi
[ ${#missing[@]} -eq 0 ] || update=1
[ $update = 0 ] || "${SUDO[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "web deps: installing ${missing[*]}" >&2
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

rm -rf "$OUT"
mkdir -p "$SRC" "$BLD" "$PREFIX/include/SDL2" "$PREFIX/lib"

# Debian's source packages, with Debian's patches applied.
T=$(date +%s)
cd "$SRC"
if ! apt-get source libsdl2 libsdl2-ttf libsdl2-mixer freetype sqlite3 bullet >sources.log 2>&1; then
  cat sources.log >&2
  echo "web deps: apt-get source failed (are Debian's deb-src entries there and reachable?)" >&2
  exit 1
fi
srcdir() { find "$SRC" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }
SDL=$(srcdir libsdl2) TTF=$(srcdir libsdl2-ttf) MIX=$(srcdir libsdl2-mixer)
FT=$(srcdir freetype) SQL=$(srcdir sqlite3) BUL=$(srcdir bullet)
t sources "$T"

# Only what the game's one TrueType font needs (the glyph loader, its tables,
# the auto-hinter and the two rasterisers): the other font formats' drivers
# and the glyph-name tables were a tenth of the wasm.
cat >"$FT/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
# SDL's own UTF-8/16/32 conversion in place of libc's iconv, whose code page
# tables (another tenth of the wasm) nothing here uses.
sed -i '/#define HAVE_ICONV/d' "$SDL/include/SDL_config_emscripten.h"

# Freetype and Bullet configure quickly; they go through their own CMake builds.
# Everything is built for size (MinSizeRel here, -Oz below): the wasm is most
# of a phone's first download, and none of these libraries is the frame's cost.
CMAKE=(emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$PREFIX"
       -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)
build_freetype() {
  local T=$(date +%s)
  "${CMAKE[@]}" -S "$FT" -B "$BLD/freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$BLD/freetype.log" 2>&1
  cmake --build "$BLD/freetype" --target install >>"$BLD/freetype.log" 2>&1
  t freetype "$T"
}
build_bullet() {  # collision only: LinearMath + BulletCollision
  local T=$(date +%s)
  "${CMAKE[@]}" -S "$BUL" -B "$BLD/bullet" -DBUILD_BULLET3=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_GLUT=OFF -DBUILD_EGL=OFF \
    -DENABLE_VHACD=OFF -DUSE_SOFT_BODY_MULTI_BODY_DYNAMICS_WORLD=OFF >"$BLD/bullet.log" 2>&1
  cmake --build "$BLD/bullet" --target LinearMath BulletCollision >>"$BLD/bullet.log" 2>&1
  cp "$BLD/bullet/src/LinearMath/libLinearMath.a" "$BLD/bullet/src/BulletCollision/libBulletCollision.a" "$PREFIX/lib/"
  mkdir -p "$PREFIX/include/bullet"
  (cd "$BUL/src" && find LinearMath BulletCollision btBulletCollisionCommon.h -name '*.h' \
     -exec cp --parents {} "$PREFIX/include/bullet/" \;)
  t bullet "$T"
}
sqlite_amalgamation() {  # made natively (gcc + tclsh); emcc compiles it below
  local T=$(date +%s)
  mkdir -p "$BLD/sqlite" && cd "$BLD/sqlite"
  "$SQL/configure" --disable-tcl >log 2>&1 && make sqlite3.c >>log 2>&1
  cp sqlite3.h "$PREFIX/include/"
  t sqlite_amalgamation "$T"
}

# The file-by-file libraries: one ninja file, every object in parallel.
write_ninja() {
  local n=$BLD/direct.ninja
  {
    echo "rule cc"
    echo "  command = emcc -Oz -w \$flags -c \$in -o \$out"
    echo "rule ar"
    echo "  command = rm -f \$out && emar rcs \$out \$in"
  } >"$n"
  lib() {  # lib NAME FLAGS FILES...
    local name=$1 flags=$2; shift 2
    local objs=()
    for f in "$@"; do
      local o="obj/$name/$(echo "${f#"$SRC"/}" | tr / _).o"
      printf 'build %s: cc %s\n  flags = %s\n' "$o" "$f" "$flags" >>"$n"
      objs+=("$o")
    done
    echo "build $PREFIX/lib/lib$name.a: ar ${objs[*]}" >>"$n"
  }
  # SDL2: the emscripten video, audio, joystick, power, filesystem, timer and
  # locale drivers, the generic (thread-less) thread stubs, and the common code.
  local s=$SDL/src
  lib SDL2 "-I$SDL/include -I$s" \
    $s/*.c $s/atomic/*.c $s/audio/*.c $s/cpuinfo/*.c $s/dynapi/*.c $s/events/*.c $s/file/*.c \
    $s/joystick/*.c $s/haptic/*.c $s/hidapi/*.c $s/libm/*.c $s/locale/*.c $s/misc/*.c $s/power/*.c \
    $s/render/*.c $s/render/*/*.c $s/sensor/*.c $s/stdlib/*.c $s/thread/*.c $s/timer/*.c $s/video/*.c \
    $s/video/yuv2rgb/*.c $s/audio/emscripten/*.c $s/audio/dummy/*.c $s/audio/disk/*.c \
    $s/video/emscripten/*.c $s/video/dummy/*.c $s/joystick/emscripten/*.c $s/joystick/virtual/*.c \
    $s/power/emscripten/*.c $s/filesystem/emscripten/*.c $s/timer/unix/*.c $s/haptic/dummy/*.c \
    $s/sensor/dummy/*.c $s/loadso/dlopen/*.c $s/locale/emscripten/*.c $s/misc/emscripten/*.c \
    $s/thread/generic/*.c
  # SDL2_ttf without harfbuzz, over the freetype built above.
  lib SDL2_ttf "-I$SDL/include -I$PREFIX/include/freetype2" "$TTF/SDL_ttf.c"
  # SDL2_mixer with the WAV decoder and its own Ogg Vorbis one (stb_vorbis):
  # the page's sounds are Ogg, a tenth of the WAV bytes.
  lib SDL2_mixer "-I$SDL/include -I$MIX/include -I$MIX/src -I$MIX/src/codecs -DMUSIC_WAV -DMUSIC_OGG -DOGG_USE_STB" \
    "$MIX"/src/*.c "$MIX/src/codecs/load_aiff.c" "$MIX/src/codecs/load_voc.c" "$MIX/src/codecs/music_wav.c" \
    "$MIX/src/codecs/music_ogg_stb.c" "$MIX/src/codecs/mp3utils.c"
  # stb's image reader and writer (Debian ships only the headers for wasm).
  printf '#define STB_IMAGE_IMPLEMENTATION\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image.h>\n#include <stb_image_write.h>\n' \
    >"$BLD/stb.c"
  lib stb "-I/usr/include/stb" "$BLD/stb.c"
  lib sqlite3 "-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 -DSQLITE_DEFAULT_MEMSTATUS=0 \
-DSQLITE_OMIT_DEPRECATED" "$BLD/sqlite/sqlite3.c"
}

T=$(date +%s)
build_freetype & P1=$!
build_bullet & P2=$!
sqlite_amalgamation & P3=$!
for p in $P1 $P2 $P3; do wait $p; done
T2=$(date +%s)
write_ninja
ninja -C "$BLD" -f direct.ninja >"$BLD/direct.log" 2>&1 || { tail -30 "$BLD/direct.log" >&2; exit 1; }
t "SDL2, SDL2_ttf, SDL2_mixer, sqlite" "$T2"

# Headers: SDL's under SDL2/ as its own install lays them out.
cp "$SDL"/include/*.h "$TTF/SDL_ttf.h" "$MIX/include/SDL_mixer.h" "$PREFIX/include/SDL2/"
# Header-only libraries straight from Debian's -dev packages, one folder each
# (the host's whole include folder never goes on the wasm include path).
for d in nlohmann spdlog fmt glm stb; do ln -sfn "/usr/include/$d" "$PREFIX/include/$d"; done
# emscripten 3.1.6's libc++ 13 has only <experimental/coroutine>.
mkdir -p "$PREFIX/include/compat"
cat >"$PREFIX/include/compat/coroutine" <<'SHIM'
#pragma once
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_traits;
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::noop_coroutine_promise;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}
SHIM
echo "$STAMP" >"$OUT/done"
t "all dependencies" "$T0"
