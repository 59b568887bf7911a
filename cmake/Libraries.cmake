# The libraries every build shares, one folder each under src/ with its own include root, so a
# file sees only the headers of the libraries its own links to:
#
#   voltaro_engine    src/engine/platform/         the engine core; sees only itself
#   voltaro_headless  src/headless/platform/headless/  the runner's script language   <- engine
#   voltaro_rules     src/rules/rules/             the puzzle's rules as values; sees only itself
#   voltaro_game      src/game/<component folders>  the game's components           <- engine, rules
#   voltaro_scene     src/scene/scene/             the scene, dumps, built-in player <- game
#   voltaro_frontend  src/frontend/frontend/       the run every front end shares    <- scene, headless
#
# The window, GL and sound backends and the front ends built on them are defined by the native and
# the browser build, each its own way. Included from the top-level CMakeLists (and cmake/Web.cmake)
# after the third-party packages are found; VOLTARO_ENGINE_DEPS names what the engine links.

set(VOLTARO_SRC ${CMAKE_SOURCE_DIR}/src)

file(GLOB VOLTARO_ENGINE_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/engine/platform/*.cpp)
add_library(voltaro_engine STATIC ${VOLTARO_ENGINE_SOURCES})
target_include_directories(voltaro_engine PUBLIC ${VOLTARO_SRC}/engine)
target_link_libraries(voltaro_engine PUBLIC ${VOLTARO_ENGINE_DEPS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(voltaro_engine PUBLIC -fcoroutines)
endif()

file(GLOB VOLTARO_HEADLESS_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/headless/platform/headless/*.cpp)
add_library(voltaro_headless STATIC ${VOLTARO_HEADLESS_SOURCES})
target_include_directories(voltaro_headless PUBLIC ${VOLTARO_SRC}/headless)
target_link_libraries(voltaro_headless PUBLIC voltaro_engine)

# The rules link nothing: the oracle, the level report and the benchmarks can play a level on them
# alone, and the game asks them what an exchange leads to.
file(GLOB VOLTARO_RULES_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/rules/rules/*.cpp)
add_library(voltaro_rules STATIC ${VOLTARO_RULES_SOURCES})
target_include_directories(voltaro_rules PUBLIC ${VOLTARO_SRC}/rules)

# New files under a library's folder are picked up on the next configure without touching this file.
file(GLOB_RECURSE VOLTARO_GAME_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/game/*.cpp)
add_library(voltaro_game STATIC ${VOLTARO_GAME_SOURCES})
target_include_directories(voltaro_game PUBLIC ${VOLTARO_SRC}/game)
target_link_libraries(voltaro_game PUBLIC voltaro_engine voltaro_rules)

file(GLOB_RECURSE VOLTARO_SCENE_SOURCES CONFIGURE_DEPENDS ${VOLTARO_SRC}/scene/*.cpp)
add_library(voltaro_scene STATIC ${VOLTARO_SCENE_SOURCES})
target_include_directories(voltaro_scene PUBLIC ${VOLTARO_SRC}/scene)
target_link_libraries(voltaro_scene PUBLIC voltaro_game)

# The front ends share one folder; the run itself needs no window system, so it is a library of
# its own that the tests link, and the front ends that draw add the backend they draw with.
set(VOLTARO_FRONTEND_DIR ${VOLTARO_SRC}/frontend/frontend)
add_library(voltaro_frontend STATIC ${VOLTARO_FRONTEND_DIR}/Runner.cpp)
target_include_directories(voltaro_frontend PUBLIC ${VOLTARO_SRC}/frontend)
target_link_libraries(voltaro_frontend PUBLIC voltaro_scene voltaro_headless)
