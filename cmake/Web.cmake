# The browser build (the "web" preset, Emscripten): dependencies come from
# tools/web/build-web-deps.sh (Debian's source packages built to static wasm
# libraries), navigation from npm's @recast-navigation through the page.
set(CURBSIDE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH "Where tools/web/build-web-deps.sh builds")
# The script's checksum in OUTDIR/done says the build is of this script; a
# changed script (another library, a codec) builds again at the next configure.
set(WEB_DEPS_SCRIPT "${CMAKE_SOURCE_DIR}/tools/web/build-web-deps.sh")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${WEB_DEPS_SCRIPT}")
file(SHA256 "${WEB_DEPS_SCRIPT}" deps_stamp)
string(SUBSTRING "${deps_stamp}" 0 16 deps_stamp)
set(deps_done "")
if(EXISTS "${CURBSIDE_WEB_DEPS}/done")
  file(STRINGS "${CURBSIDE_WEB_DEPS}/done" deps_done LIMIT_COUNT 1)
endif()
if(NOT deps_done STREQUAL deps_stamp)
  message(STATUS "Building the wasm dependencies into ${CURBSIDE_WEB_DEPS}")
  execute_process(COMMAND "${WEB_DEPS_SCRIPT}" "${CURBSIDE_WEB_DEPS}" RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "tools/web/build-web-deps.sh failed")
  endif()
endif()
set(WEB_PREFIX "${CURBSIDE_WEB_DEPS}/prefix")

# The wasm is most of a cold load's bytes, so the game's code is built for
# size: -Oz with link-time optimisation, and without exceptions (the JSON
# parser reports its errors to a reader instead; nothing else is caught).
# clang 14 lowers coroutine resumption to tail calls (every current browser has them).
add_compile_options(-Oz -flto -fno-exceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-Oz -flto -fno-exceptions -mtail-call)

function(web_library name)
  add_library(${name} INTERFACE IMPORTED)
  set(libs "")
  foreach(lib ${ARGN})
    list(APPEND libs "${WEB_PREFIX}/lib/lib${lib}.a")
  endforeach()
  target_link_libraries(${name} INTERFACE ${libs})
endfunction()

# Header-only libraries, one folder each (the host's include folder stays off the path);
# the <coroutine> shim for emscripten's libc++ 13 goes first.
add_library(curbside_web_headers INTERFACE)
target_include_directories(curbside_web_headers SYSTEM INTERFACE "${WEB_PREFIX}/include/compat" "${WEB_PREFIX}/include")
target_compile_definitions(curbside_web_headers INTERFACE FMT_HEADER_ONLY)
add_library(glm::glm ALIAS curbside_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS curbside_web_headers)
add_library(spdlog::spdlog ALIAS curbside_web_headers)
link_libraries(curbside_web_headers)

web_library(SQLite::SQLite3 sqlite3)
web_library(curbside::bullet BulletCollision LinearMath)
target_include_directories(curbside::bullet INTERFACE "${WEB_PREFIX}/include/bullet")
# Recast and Detour run in the page (npm's @recast-navigation/wasm).
add_library(curbside::recast INTERFACE IMPORTED)
web_library(curbside_web_window SDL2_ttf SDL2_mixer SDL2 freetype stb)
target_include_directories(curbside_web_window INTERFACE "${WEB_PREFIX}/include/SDL2" "${WEB_PREFIX}/include/stb")
