# One include root per library. A library's root holds links to the headers of
# its own folders only; it sees a lower library's headers through linking it,
# and an upper one's not at all, so "#include" up the order fails to build.

# curbside_stage_folders(NAME DIRS dir...): sets CURBSIDE_FOLDERS_<NAME> to a
# root under the build tree holding every header of the DIRS at its own path
# (core/Types.h ...). A game folder has no subfolders: one inside another
# would let the outer folder's files reach it by a path relative to
# themselves, whatever the roots say (tools/check-folder-order.sh refuses such
# includes in the sources).
function(curbside_stage_folders name)
  cmake_parse_arguments(ARG "" "" "DIRS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/folders/${name})
  file(REMOVE_RECURSE ${root})
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(header ${headers})
      get_filename_component(folder ${root}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${root}/${header} SYMBOLIC)
    endforeach()
  endforeach()
  set(CURBSIDE_FOLDERS_${name} ${root} PARENT_SCOPE)
endfunction()

# curbside_game_folder(LIB DIRS dir... LINKS lib...): a static library of the
# DIRS' sources that sees their headers and those of LINKS.
function(curbside_game_folder lib)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  set(sources "")
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  curbside_stage_folders(${lib} DIRS ${ARG_DIRS})
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${CURBSIDE_FOLDERS_${lib}})
  target_link_libraries(${lib} PUBLIC ${ARG_LINKS} PRIVATE nlohmann_json::nlohmann_json)
endfunction()
