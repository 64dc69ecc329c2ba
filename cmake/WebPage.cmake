# The page: index.html (tools/web/shell.html), index.js, index.wasm,
# index.data (the resources at /resources, the font subset at /fonts) and
# sounds.js with sounds.data (the sounds as Ogg Vorbis at /resources/Audio),
# with the navigation library from npm beside them under nav/.
# tools/web/package.py then packs them into site/, the folder served: hashed
# names, the manifest, the service worker, brotli and gzip.
set(WEB_TOOLS "${CMAKE_SOURCE_DIR}/tools/web")
set(WEB_FONT "${CMAKE_BINARY_DIR}/fonts/curbside.ttf")
add_custom_command(OUTPUT "${WEB_FONT}"
  COMMAND "${WEB_TOOLS}/subset-font.sh" "${WEB_FONT}"
  DEPENDS "${WEB_TOOLS}/subset-font.sh" ${CURBSIDE_TEXT_FILES}
  COMMENT "Subsetting the CJK font to the game's texts")
set(NAV_DIST "${WEB_TOOLS}/node_modules/@recast-navigation")
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/nav/core.mjs"
  COMMAND "${WEB_TOOLS}/npm-install.sh"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/nav"
  COMMAND ${CMAKE_COMMAND} -E copy "${NAV_DIST}/wasm/dist/recast-navigation.wasm.js" "${NAV_DIST}/wasm/dist/recast-navigation.wasm.wasm" "${CMAKE_BINARY_DIR}/nav/"
  COMMAND ${CMAKE_COMMAND} -E copy "${NAV_DIST}/core/dist/index.mjs" "${CMAKE_BINARY_DIR}/nav/core.mjs"
  COMMAND ${CMAKE_COMMAND} -E copy "${NAV_DIST}/generators/dist/index.mjs" "${CMAKE_BINARY_DIR}/nav/generators.mjs"
  DEPENDS "${WEB_TOOLS}/package-lock.json" "${WEB_TOOLS}/npm-install.sh"
  COMMENT "The navigation library from npm")
# The sounds as Ogg Vorbis (a tenth of the WAV bytes; SDL2_mixer's stb_vorbis
# reads them); a fixed stream serial keeps the bytes, and so the hashes, repeatable.
file(GLOB WEB_SOUNDS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/Audio/*.wav")
set(WEB_SOUND_DIR "${CMAKE_BINARY_DIR}/sounds")
set(WEB_OGGS "")
foreach(wav ${WEB_SOUNDS})
  get_filename_component(name "${wav}" NAME_WE)
  add_custom_command(OUTPUT "${WEB_SOUND_DIR}/${name}.ogg"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${WEB_SOUND_DIR}"
    COMMAND oggenc --quiet --quality 2 --serial 1 -o "${WEB_SOUND_DIR}/${name}.ogg" "${wav}"
    DEPENDS "${wav}")
  list(APPEND WEB_OGGS "${WEB_SOUND_DIR}/${name}.ogg")
endforeach()
# The sounds are a package of their own (sounds.js and sounds.data), which the
# page fetches once the game runs: the first screen does not wait for them.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/sounds.data" "${CMAKE_BINARY_DIR}/sounds.js"
  COMMAND python3 /usr/share/emscripten/tools/file_packager.py "${CMAKE_BINARY_DIR}/sounds.data"
    "--preload" "${WEB_SOUND_DIR}@/resources/Audio" "--js-output=${CMAKE_BINARY_DIR}/sounds.js"
  DEPENDS ${WEB_OGGS}
  COMMENT "Packing the sounds")
add_custom_target(curbside_web_assets DEPENDS "${WEB_FONT}" "${CMAKE_BINARY_DIR}/nav/core.mjs" ${WEB_OGGS}
  "${CMAKE_BINARY_DIR}/sounds.data")
add_dependencies(curbside curbside_web_assets)

set_target_properties(curbside PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_compile_definitions(curbside PRIVATE CURBSIDE_RESOURCES="/resources")
target_compile_definitions(curbside_platform PRIVATE CURBSIDE_SOUND_EXTENSION=".ogg")
file(GLOB_RECURSE WEB_RESOURCE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*")
set_property(TARGET curbside APPEND PROPERTY LINK_DEPENDS
  "${WEB_TOOLS}/shell.html" "${CMAKE_SOURCE_DIR}/platform/web/navigation.js" "${CMAKE_SOURCE_DIR}/platform/web/page.js"
  ${WEB_RESOURCE_FILES})
target_link_options(curbside PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sMINIFY_HTML=0 -lidbfs.js
  "SHELL:--shell-file ${WEB_TOOLS}/shell.html"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/web/navigation.js"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/web/page.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@/resources"
  "SHELL:--exclude-file *.wav"
  "SHELL:--preload-file ${WEB_FONT}@/fonts/curbside.ttf"
  "-sEXPORTED_RUNTIME_METHODS=[\"ccall\"]"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"curbside_sdl_audio\"]")
# The served folder, site/: packed after every link.
add_custom_command(TARGET curbside POST_BUILD
  COMMAND python3 "${WEB_TOOLS}/package.py" "${CMAKE_BINARY_DIR}"
  COMMENT "Packing the page into site/ (hashed names, manifest, service worker, brotli and gzip)")
