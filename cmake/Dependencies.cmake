# System libraries from Debian packages (the ./play and ./test scripts install them).
find_package(glm REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

# Debian's BulletConfig.cmake points at a wrong include path; CMake's own module works.
find_package(Bullet REQUIRED MODULE)
add_library(curbside::bullet INTERFACE IMPORTED)
target_include_directories(curbside::bullet INTERFACE ${BULLET_INCLUDE_DIRS})
find_library(BULLET_COLLISION_LIB BulletCollision REQUIRED)
find_library(BULLET_MATH_LIB LinearMath REQUIRED)
target_link_libraries(curbside::bullet INTERFACE ${BULLET_COLLISION_LIB} ${BULLET_MATH_LIB})

# Recast/Detour ship neither a CMake config nor a pkg-config file.
find_path(RECAST_INCLUDE_DIR recastnavigation/Recast.h REQUIRED)
find_library(RECAST_LIB Recast REQUIRED)
find_library(DETOUR_LIB Detour REQUIRED)
find_library(DETOUR_CROWD_LIB DetourCrowd REQUIRED)
add_library(curbside::recast INTERFACE IMPORTED)
target_include_directories(curbside::recast INTERFACE ${RECAST_INCLUDE_DIR}/recastnavigation)
target_link_libraries(curbside::recast INTERFACE ${DETOUR_CROWD_LIB} ${DETOUR_LIB} ${RECAST_LIB})
