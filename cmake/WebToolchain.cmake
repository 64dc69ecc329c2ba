# Debian's emscripten toolchain, with node as the emulator node 20 accepts
# (emcmake's default passes a flag it refuses).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR "/usr/bin/node;--no-experimental-fetch" CACHE FILEPATH "" FORCE)
