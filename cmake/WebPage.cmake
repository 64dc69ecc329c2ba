# The page: index.html (tools/web/shell.html), index.js, index.wasm and
# index.data (the resources at /resources, the font subset at /fonts), with the
# navigation library from npm beside them under nav/.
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
add_custom_target(curbside_web_assets DEPENDS "${WEB_FONT}" "${CMAKE_BINARY_DIR}/nav/core.mjs")
add_dependencies(curbside curbside_web_assets)

set_target_properties(curbside PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_compile_definitions(curbside PRIVATE CURBSIDE_RESOURCES="/resources")
file(GLOB_RECURSE WEB_RESOURCE_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/*")
set_property(TARGET curbside APPEND PROPERTY LINK_DEPENDS
  "${WEB_TOOLS}/shell.html" "${CMAKE_SOURCE_DIR}/platform/web/navigation.js" ${WEB_RESOURCE_FILES})
target_link_options(curbside PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sMINIFY_HTML=0 -lidbfs.js
  "SHELL:--shell-file ${WEB_TOOLS}/shell.html"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/platform/web/navigation.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/resources@/resources"
  "SHELL:--preload-file ${WEB_FONT}@/fonts/curbside.ttf"
  "-sEXPORTED_RUNTIME_METHODS=[\"ccall\"]"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"curbside_sdl_audio\"]")
